#!/usr/bin/env python3
"""Writes the first version of the level files in data/Levels/ (Tutorial.json, Level1.json ...).

Like make_tables.py this records how the set was drawn; the JSON files are the source of truth.
This script decides what a level is: its layout, cloth, balls and where they lie (more balls and
the harder layouts later on). How forgiving it is (lives and time) is measured and written by
tune_levels.py; a file that exists keeps its lives and time here.
Run `levelcheck` after any change. Format: docs/level-format.md; the curve: docs/levels.md.
"""
import json
import math
import os
import random

HERE = os.path.dirname(os.path.abspath(__file__))
TABLES = os.path.join(HERE, "..", "..", "data", "tables")
OUT = os.path.join(HERE, "..", "..", "data", "Levels")

# level: (layout, cloth, balls, placement) -- placement "scatter", "rack" (first n rack spots,
# apex first), "mix" (half rack, half scattered) or "rack10" (the first four rows of the rack,
# the rest scattered). Levels 34, 36, 37, 39 and 40 on were redrawn when the map grew to 60:
# the full racks they had repeated earlier levels ball for ball.
CURVE = [
    (1, 0, 3, "scatter"), (1, 0, 4, "scatter"), (0, 0, 5, "scatter"), (0, 0, 6, "mix"),
    (7, 1, 6, "scatter"), (1, 0, 7, "mix"), (3, 2, 6, "scatter"), (0, 0, 10, "rack"),
    (4, 1, 7, "scatter"), (8, 2, 8, "scatter"),
    (0, 0, 15, "rack"), (2, 1, 7, "scatter"), (5, 2, 8, "mix"), (10, 0, 8, "scatter"),
    (6, 1, 9, "scatter"), (11, 2, 9, "scatter"), (1, 0, 15, "rack"), (7, 1, 10, "scatter"),
    (3, 2, 10, "rack"), (2, 0, 10, "mix"),
    (4, 1, 11, "mix"), (8, 2, 11, "scatter"), (10, 0, 11, "scatter"), (5, 1, 12, "rack"),
    (6, 2, 10, "rack"), (11, 0, 12, "scatter"), (2, 1, 15, "rack"), (7, 2, 13, "scatter"),
    (3, 0, 15, "rack"), (4, 1, 13, "mix"),
    (8, 2, 14, "scatter"), (10, 1, 14, "scatter"), (5, 0, 15, "rack"), (6, 1, 12, "mix"),
    (11, 2, 14, "scatter"), (2, 0, 14, "mix"), (3, 1, 12, "mix"), (4, 2, 15, "rack"),
    (12, 0, 10, "mix"), (6, 2, 15, "rack"),
    (13, 1, 10, "scatter"), (7, 2, 14, "scatter"), (0, 0, 15, "mix"), (12, 1, 13, "mix"),
    (10, 2, 15, "scatter"), (13, 0, 14, "scatter"), (1, 1, 15, "mix"), (8, 2, 15, "scatter"),
    (11, 0, 13, "scatter"), (12, 2, 15, "rack"),
    (7, 0, 12, "scatter"), (4, 1, 15, "mix"), (13, 2, 15, "scatter"), (2, 0, 14, "mix"),
    (5, 1, 15, "mix"), (3, 2, 15, "mix"), (0, 0, 15, "rack10"), (12, 1, 15, "mix"),
    (13, 0, 15, "scatter"), (2, 2, 15, "rack10"),
]

RACK = 15  # rack layouts carry the 15 rack spots first
GENTLE_EIGHT = 14  # levels up to here keep the eight ball away from the pockets
# Later levels that do too: with the eight ball on their last spot the average bot potted it
# early in a third or more of its runs, whatever its lives (on 15 and 16, half of them).
GENTLE_LATER = (15, 16, 21, 32, 35)
# Early racks whose eight ball sits on a back corner (spot 6) instead of the heart: from the
# heart the average bot's break sent it down in five of twelve runs on level 8, from the
# corner in none (on level 17, four of twelve against two).
GENTLE_RACK = (8, 17)


def layout(i):
    with open(os.path.join(TABLES, f"layout{i:02d}.json")) as f:
        return json.load(f)


def has_rack(t):
    return t.get("triangle") is not None


def numbers(n, rnd):
    """n distinct ball numbers with the eight among them."""
    others = [k for k in range(1, 16) if k != 8]
    rnd.shuffle(others)
    return sorted(others[: n - 1] + [8])


def positions(t, n, how, rnd):
    markers = t["markers"]
    if how == "rack":
        assert has_rack(t)
        return list(range(n))
    pool = list(range(RACK if has_rack(t) else 0, len(markers)))
    if how == "scatter":
        assert n <= len(pool), (t["name"], n)
        return sorted(rnd.sample(pool, n))
    half = 10 if how == "rack10" else n // 2
    return list(range(half)) + sorted(rnd.sample(pool, n - half))


def pocket_distance(t, spot):
    x, y = t["markers"][spot]
    return min(math.hypot(x - p["center"][0], y - p["center"][1]) for p in t["pockets"])


def order_numbers(t, k, spots, nums, how, rnd):
    """The eight ball at the heart of a rack (third row centre, spot 4; a back corner on the
    GENTLE_RACK levels) or on the last spot; on
    the first levels of the map on the spot farthest from every pocket, so a beginner's stray
    ball seldom knocks it in before its time."""
    nums = [k for k in nums if k != 8]
    rnd.shuffle(nums)
    if how == "rack" and len(spots) >= 7 and k in GENTLE_RACK:
        eight_at = 6
    elif how == "rack" and len(spots) >= 5:
        eight_at = 4
    elif 1 < k <= GENTLE_EIGHT or k in GENTLE_LATER:  # level 1 keeps the set's first layout of its three balls
        # Among the scattered spots: a rack's apex is far from the pockets but takes the break.
        loose = [i for i in range(len(spots)) if spots[i] >= (RACK if has_rack(t) else 0)]
        eight_at = max(loose, key=lambda i: pocket_distance(t, spots[i]))
    else:
        eight_at = len(spots) - 1
    nums.insert(eight_at, 8)
    return nums


def lives_and_time(k, n):
    d = (k - 1) / (len(CURVE) - 1)
    lives = max(4, round(8.4 - 5.0 * d + 0.28 * n * (1 - d)))
    per_ball = 30 - 14 * d          # seconds of countdown per object ball
    base = 60 - 30 * d
    time = int(math.ceil((base + per_ball * n) / 15.0) * 15)
    return lives, time


def tuned(name, lives, time):
    """The lives and time tune_levels.py gave the file, when it is there."""
    try:
        with open(os.path.join(OUT, name)) as f:
            old = json.load(f)
        return old["remainingLives"], old["Time"]
    except (OSError, ValueError, KeyError):
        return lives, time


def write(name, level):
    with open(os.path.join(OUT, name), "w") as f:
        f.write("{\n")
        keys = list(level)
        for i, key in enumerate(keys):
            comma = "," if i + 1 < len(keys) else ""
            f.write(f'  "{key}": {json.dumps(level[key])}{comma}\n')
        f.write("}\n")


def main():
    os.makedirs(OUT, exist_ok=True)
    # The tutorial: three balls on easy spots of the tutorial table, no hurry.
    write("Tutorial.json", {
        "remainingLives": 10, "tableMeshNumb": 9, "tableNumber": 0, "Time": 300,
        "totalBalls": 3, "hasTriangle": False, "ballPos": [15, 16, 17], "ballNumb": [1, 3, 8],
    })
    print("Tutorial: layout 9, 3 balls, 10 lives, 300 s")
    for k, (lay, cloth, n, how) in enumerate(CURVE, start=1):
        rnd = random.Random(1000 + k)
        t = layout(lay)
        spots = positions(t, n, how, rnd)
        nums = order_numbers(t, k, spots, numbers(n, rnd), how, rnd)
        lives, time = tuned(f"Level{k}.json", *lives_and_time(k, n))
        write(f"Level{k}.json", {
            "remainingLives": lives, "tableMeshNumb": lay, "tableNumber": cloth, "Time": time,
            "totalBalls": n, "hasTriangle": how == "rack" and n == 15,
            "ballPos": spots, "ballNumb": nums,
        })
        print(f"| {k} | {lay} {t['name']} | {n} ({how}) | {lives} | {time} |")


if __name__ == "__main__":
    main()
