#!/usr/bin/env python3
"""Sets the lives and the time of every numbered level from what the bot needs, so the map
follows a chosen difficulty curve.

make_levels.py decides what a level is (layout, cloth, balls and where they lie); this script
decides how forgiving it is. It plays each level with lives and time out of the way (99 lives,
no countdown): the average bot with many seeds, the strong bot with the proof's seeds. Each run
tells how many lives it needed to clear the table (a run that pots the eight ball early, or gets
stuck, needs more than any count). The level then gets the fewest lives with which the average
bot's share of won runs reaches the level's target on the curve, and never fewer than the
strong bot's worst run needs plus a margin; its time is what the average bot's slowest win
took plus the seconds a player spends on the aim of each of its shots (16 at the first level,
8 at the last).

  tune_levels.py [--game build/pocket-eight] [--seeds 12] [--jobs 6] [--levels 1-60] [--write]

Without --write it prints the table it would write. `make prove-levels` then proves the result
with the real lives and time. The curve and its reasons: docs/levels.md.
"""
import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile
from concurrent.futures import ThreadPoolExecutor

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.normpath(os.path.join(HERE, "..", ".."))
DATA = os.path.join(ROOT, "data")
STRONG_SEEDS = (1, 2, 3)  # the seeds `make prove-levels` plays
STRONG_MARGIN = 2         # lives above the strong bot's worst run
MIN_LIVES = (9, 4)         # the fewest lives a level has, at the first level and at the last
MAX_EXTRA_LIVES = 6       # lives above the ball count
AIM_SECONDS = (16, 8)     # a player's time on the aim of one shot, first level and last


def target_win_share(n, count):
    """The average bot's share of won runs the level aims at: near every run early on, falling
    to about two in five at the end of the map, in blocks of ten levels that each start a
    little easier than the last one ended (a breather after each block's hard finish)."""
    d = (n - 1) / max(1, count - 1)
    base = 1.0 - 0.55 * d ** 1.1
    block = ((n - 1) % 10) / 9.0          # 0 at a block's first level, 1 at its last
    p = base + 0.10 * (0.5 - block) * min(1.0, 4 * d)
    return max(0.3, min(1.0, p))


def parse_levels(ranges):
    out = []
    for item in ranges.split(","):
        if "-" in item:
            lo, hi = item.split("-")
            out.extend(range(int(lo), int(hi) + 1))
        else:
            out.append(int(item))
    return out


def level_path(n):
    return os.path.join(DATA, "Levels", f"Level{n}.json")


def scratch_data_dir(levels):
    """A data folder that is the real one except that every level has 99 lives and no
    countdown."""
    tmp = tempfile.mkdtemp(prefix="p8-tune-")
    for entry in os.listdir(DATA):
        if entry != "Levels":
            os.symlink(os.path.join(DATA, entry), os.path.join(tmp, entry))
    os.mkdir(os.path.join(tmp, "Levels"))
    for n in levels:
        with open(level_path(n)) as f:
            level = json.load(f)
        level["remainingLives"] = 99
        level["Time"] = 0
        with open(os.path.join(tmp, "Levels", f"Level{n}.json"), "w") as f:
            json.dump(level, f)
    return tmp


def play(game, data, n, skill, seed):
    env = dict(os.environ, P8_STORE=":memory:", SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    out = subprocess.run([game, "--headless", "--data-dir", data, "--bot", skill, "--seed",
                          str(seed), "--level", str(n)], env=env, capture_output=True, text=True)
    for line in out.stdout.splitlines():
        if line.startswith("bot: "):
            r = json.loads(line[5:])
            won = r.get("result") == "won"
            return {"won": won, "lives": r.get("livesUsed", 0) if won else None,
                    "time": r.get("timeUsed", 0.0), "shots": r.get("shots", 0)}
    return {"won": False, "lives": None, "time": 0.0, "shots": 0}


def lives_for(runs, share):
    """The fewest lives with which at least `share` of the runs win (a run that used u lives
    wins with u + 1)."""
    needs = sorted(r["lives"] + 1 for r in runs if r["won"])
    want = math.ceil(share * len(runs) - 1e-9)
    if want <= 0:
        return 1
    if not needs:
        return None
    return needs[min(want, len(needs)) - 1]  # out of reach (eight balls down early): near it


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--game", default=os.path.join(ROOT, "build", "pocket-eight"))
    ap.add_argument("--seeds", type=int, default=12)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--levels", default=None)
    ap.add_argument("--write", action="store_true")
    a = ap.parse_args()
    count = 0
    while os.path.exists(level_path(count + 1)):
        count += 1
    levels = parse_levels(a.levels) if a.levels else list(range(1, count + 1))
    data = scratch_data_dir(levels)
    jobs = [(n, "average", s) for n in levels for s in range(1, a.seeds + 1)]
    jobs += [(n, "strong", s) for n in levels for s in STRONG_SEEDS]
    try:
        with ThreadPoolExecutor(a.jobs) as pool:
            results = list(pool.map(lambda j: play(a.game, data, *j), jobs))
    finally:
        shutil.rmtree(data)
    by = {}
    for (n, skill, _), r in zip(jobs, results):
        by.setdefault((n, skill), []).append(r)

    print("| Level | Layout | Balls | Target | Avg wins (99 lives) | Avg lives needed | "
          "Strong worst | Lives | Slowest win + aim, s | Time |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    failed = False
    for n in levels:
        with open(level_path(n)) as f:
            level = json.load(f)
        avg, strong = by[(n, "average")], by[(n, "strong")]
        target = target_win_share(n, count)
        lives = lives_for(avg, target)
        strong_worst = max((r["lives"] for r in strong if r["won"]), default=None)
        if strong_worst is None or not all(r["won"] for r in strong):
            print(f"level {n}: the strong bot cannot clear it even with 99 lives", file=sys.stderr)
            failed = True
            continue
        # Runs that went wrong early (the eight ball down) are no reason to hand out a life per
        # miss of the slowest win: a level gives at most six lives more than it has balls.
        lives = min(lives or 0, level["totalBalls"] + MAX_EXTRA_LIVES)
        # A new player misses more than the bot does early on: a floor that falls along the map.
        floor = round(MIN_LIVES[0] + (MIN_LIVES[1] - MIN_LIVES[0]) * (n - 1) / max(1, count - 1))
        lives = max(lives, strong_worst + 1 + STRONG_MARGIN, floor)
        # The slowest average win that these lives allow, and the strong bot's runs, with the
        # seconds a player spends on the aim of every shot (the bot aims at once).
        # A new player takes longer over it than one who has come far along the map.
        aim = AIM_SECONDS[0] + (AIM_SECONDS[1] - AIM_SECONDS[0]) * (n - 1) / max(1, count - 1)
        counted = [r for r in avg if r["won"] and r["lives"] < lives] + strong
        slowest = max(r["time"] + aim * r["shots"] for r in counted)
        time = int(math.ceil((slowest + 30) / 15.0) * 15)
        needs = sorted(r["lives"] + 1 for r in avg if r["won"])
        print(f"| {n} | {level['tableMeshNumb']} | {level['totalBalls']} | {target:.2f} | "
              f"{len(needs)}/{len(avg)} | {' '.join(map(str, needs))} | {strong_worst} | "
              f"{lives} | {slowest:.0f} | {time} |")
        if a.write:
            level["remainingLives"] = lives
            level["Time"] = time
            with open(level_path(n), "w") as f:
                f.write("{\n" + ",\n".join(f'  "{k}": {json.dumps(v)}' for k, v in level.items())
                        + "\n}\n")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
