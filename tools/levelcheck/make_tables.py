#!/usr/bin/env python3
"""Writes the first version of the table layouts in data/tables/ (layout00.json ...).

The JSON files are the source of truth and may be edited by hand; this script is how the set
was first drawn, kept so the geometry can be regenerated or varied consistently. Run
`levelcheck` after any change. Format: docs/tables.md.
"""
import json
import math
import os
import random
import sys

R = 0.19            # ball radius, world units
CUSHION = 0.45      # cushion thickness outward from the cloth edge (the pocket cavity depth)
FRAME = 0.3         # outer frame behind the pocket cavities
SPACING = 0.385     # rack spacing: one diameter plus a hair, so racked balls start apart
CENTER = (0.0, -0.8)

POCKETS = {  # corner cushion end distance c, side half-gap g
    "standard": (0.62, 0.42),
    "narrow": (0.52, 0.35),
    "generous": (0.72, 0.50),
}


def r3(v):
    return round(v + 0.0, 3)


def pt(x, y):
    return [r3(x), r3(y)]


def box(cx, cy, w, h, angle=0.0):
    return {"center": pt(cx, cy), "size": [r3(w), r3(h)], "angle": r3(angle)}


class Table:
    def __init__(self, w, h, pockets="standard", sides=True):
        self.w, self.h = w, h
        self.cx, self.cy = CENTER
        self.c, self.g = POCKETS[pockets]
        self.sides = sides
        self.cushions, self.obstacles, self.pockets = [], [], []
        self.speed_ups = []
        self.markers = []
        self.build()

    @property
    def left(self):
        return self.cx - self.w / 2

    @property
    def right(self):
        return self.cx + self.w / 2

    @property
    def bottom(self):
        return self.cy - self.h / 2

    @property
    def top(self):
        return self.cy + self.h / 2

    def build(self):
        c, g, T = self.c, self.g, CUSHION
        L, Rt, B, Tp = self.left, self.right, self.bottom, self.top
        # Long cushions (top and bottom), split by the side pockets.
        for y in (Tp + T / 2, B - T / 2):
            if self.sides:
                for x0, x1 in ((L + c, self.cx - g), (self.cx + g, Rt - c)):
                    self.cushions.append(box((x0 + x1) / 2, y, x1 - x0, T))
            else:
                self.cushions.append(box(self.cx, y, (Rt - c) - (L + c), T))
        # Short cushions.
        for x in (L - T / 2, Rt + T / 2):
            self.cushions.append(box(x, self.cy, T, (Tp - c) - (B + c), 0))
        # Outer frame closing the backs of the pocket cavities.
        F = FRAME
        self.frame = [
            box(self.cx, Tp + T + F / 2, self.w + 2 * (T + F), F),
            box(self.cx, B - T - F / 2, self.w + 2 * (T + F), F),
            box(L - T - F / 2, self.cy, F, self.h + 2 * T),
            box(Rt + T + F / 2, self.cy, F, self.h + 2 * T),
        ]
        # Corner pockets: trigger sphere on the diagonal, 0.4 beyond the mouth line.
        s = 0.40
        for sx, sy, x, y in ((-1, -1, L, B), (1, -1, Rt, B), (-1, 1, L, Tp), (1, 1, Rt, Tp)):
            mx, my = x - sx * c / 2, y - sy * c / 2
            n = 1 / math.sqrt(2)
            self.pockets.append({"center": pt(mx + sx * n * s, my + sy * n * s),
                                 "radius": 0.33, "kind": "corner"})
        if self.sides:
            for sy, y in ((-1, B), (1, Tp)):
                self.pockets.append({"center": pt(self.cx, y + sy * 0.2), "radius": 0.18,
                                     "kind": "side"})

    # --- markers ---------------------------------------------------------------------------
    def rack(self, apex_x=None):
        """The 15 spots of a full rack, apex towards the cue ball (-x)."""
        ax = self.cx + self.w / 4 if apex_x is None else apex_x
        dx = SPACING * math.sqrt(3) / 2
        spots = []
        for row in range(5):
            for j in range(row + 1):
                spots.append((ax + row * dx, self.cy + (j - row / 2) * SPACING))
        self.rack_apex = ax
        self.markers.extend(spots)
        return spots

    def triangle(self):
        if not hasattr(self, "rack_apex"):
            return None
        dx = SPACING * math.sqrt(3) / 2
        side = 4 * SPACING + 2 * R + 0.36
        return {"center": pt(self.rack_apex + dx * 4 * 2 / 3, self.cy), "angle": 180,
                "side": r3(side)}

    def white_spot(self):
        return (self.cx - self.w / 4, self.cy)

    def free(self, x, y, clearance):
        """True when a ball centred at (x, y) keeps `clearance` from every solid and pocket."""
        if not (self.left + clearance <= x <= self.right - clearance and
                self.bottom + clearance <= y <= self.top - clearance):
            return False
        for o in self.obstacles:
            if "radius" in o:
                ox, oy = o["center"]
                if math.hypot(x - ox, y - oy) < o["radius"] + clearance:
                    return False
            else:
                ox, oy = o["center"]
                w, h = o["size"]
                a = math.radians(o["angle"])
                lx = (x - ox) * math.cos(a) + (y - oy) * math.sin(a)
                ly = -(x - ox) * math.sin(a) + (y - oy) * math.cos(a)
                qx, qy = max(abs(lx) - w / 2, 0), max(abs(ly) - h / 2, 0)
                if math.hypot(qx, qy) < clearance:
                    return False
        for p in self.pockets:
            px, py = p["center"]
            if math.hypot(x - px, y - py) < p["radius"] + R + 0.35:
                return False
        return True

    def scatter(self, n, seed, min_gap=0.62, avoid=()):
        """n markers spread over the cloth, away from solids, pockets, the rack and the cue
        ball's start line (the free-spot search walks left from the start spot)."""
        rnd = random.Random(seed)
        wx, wy = self.white_spot()
        placed = 0
        tries = 0
        while placed < n and tries < 20000:
            tries += 1
            x = rnd.uniform(self.left + 0.35, self.right - 0.35)
            y = rnd.uniform(self.bottom + 0.35, self.top - 0.35)
            if not self.free(x, y, R + 0.12):
                continue
            if x < wx + 0.9 and abs(y - wy) < 0.75:
                continue
            if any(math.hypot(x - ax, y - ay) < ar for ax, ay, ar in avoid):
                continue
            if any(math.hypot(x - mx, y - my) < min_gap for mx, my in self.markers):
                continue
            self.markers.append((x, y))
            placed += 1
        if placed < n:
            sys.exit(f"could only place {placed} of {n} markers")

    def rack_zone(self):
        if not hasattr(self, "rack_apex"):
            return ()
        dx = SPACING * math.sqrt(3) / 2
        return ((self.rack_apex + 2 * dx, self.cy, 1.55),)

    def add_bumper(self, x, y, radius):
        self.obstacles.append({"shape": "circle", "center": pt(x, y), "radius": r3(radius)})

    def add_bar(self, x, y, w, h, angle=0.0):
        o = box(x, y, w, h, angle)
        o["shape"] = "box"
        self.obstacles.append(o)

    def add_corner_speed_ups(self):
        """A speed-up in each corner pocket's mouth, 0.5 in from the pocket's centre towards
        the cloth's centre, so a ball creeping into a narrow corner drops."""
        for p in self.pockets:
            if p["kind"] != "corner":
                continue
            px, py = p["center"]
            dx, dy = self.cx - px, self.cy - py
            d = math.hypot(dx, dy)
            self.speed_ups.append({"shape": "circle", "center": pt(px + 0.5 * dx / d,
                                                                   py + 0.5 * dy / d),
                                   "radius": 0.2})

    def hand_bumpers(self):
        """Trigger copies of every cushion and obstacle, 0.03 proud of their faces: the cue ball
        in hand touching one is walked back off it."""
        out = []
        for cb in self.cushions:
            w, h = cb["size"]
            out.append({"shape": "box", "center": cb["center"],
                        "size": [r3(w + 0.06), r3(h + 0.06)], "angle": cb["angle"]})
        for o in self.obstacles:
            if o["shape"] == "circle":
                out.append({"shape": "circle", "center": o["center"],
                            "radius": r3(o["radius"] + 0.03)})
            else:
                w, h = o["size"]
                out.append({"shape": "box", "center": o["center"],
                            "size": [r3(w + 0.06), r3(h + 0.06)], "angle": o["angle"]})
        return out

    def to_json(self, name, description, cloth_sprite_size=None):
        wx, wy = self.white_spot()
        out = {
            "name": name,
            "description": description,
            "ballRadius": R,
            "cloth": {"center": pt(self.cx, self.cy), "size": [r3(self.w), r3(self.h)]},
            "cushionDepth": CUSHION,
            "cushions": self.cushions,
            "frame": self.frame,
            "obstacles": self.obstacles,
            "pockets": self.pockets,
            "handBumpers": self.hand_bumpers(),
            "speedUps": self.speed_ups,
            "markers": [pt(x, y) for x, y in self.markers],
            "whiteBallPos": pt(wx, wy),
            "trayLanding": [0.0, 2.6],
            "triangle": self.triangle(),
        }
        if not self.speed_ups:
            del out["speedUps"]
        return out


def layouts():
    out = []

    t = Table(12, 6)
    t.rack()
    t.scatter(12, 10, avoid=t.rack_zone())
    out.append(t.to_json("Classic", "Full-size table, six standard pockets, full rack."))

    t = Table(10, 5)
    t.rack()
    t.scatter(10, 11, avoid=t.rack_zone())
    out.append(t.to_json("Compact", "Small table, six standard pockets, full rack."))

    t = Table(12, 6, "narrow")
    t.rack()
    t.scatter(12, 12, avoid=t.rack_zone())
    out.append(t.to_json("Tight", "Full-size table with narrow pockets."))

    t = Table(12, 6, "standard", sides=False)
    t.rack()
    t.scatter(12, 13, avoid=t.rack_zone())
    out.append(t.to_json("Four corners", "Full-size table, corner pockets only."))

    t = Table(12, 6)
    t.add_bumper(t.cx, t.cy, 0.45)
    t.rack()
    t.scatter(12, 14, avoid=t.rack_zone())
    out.append(t.to_json("Centre post", "Full-size table with a round bumper on the centre spot."))

    t = Table(12, 6)
    t.add_bumper(t.cx - 0.6, t.cy + 1.45, 0.35)
    t.add_bumper(t.cx - 0.6, t.cy - 1.45, 0.35)
    t.rack()
    t.scatter(12, 15, avoid=t.rack_zone())
    out.append(t.to_json("Twin posts", "Full-size table, two bumpers guarding the side pockets."))

    t = Table(10, 5, "narrow", sides=False)
    t.add_corner_speed_ups()
    t.rack()
    t.scatter(10, 16, avoid=t.rack_zone())
    out.append(t.to_json("Small corners", "Small table, four narrow corner pockets."))

    t = Table(12, 6)
    t.scatter(22, 17, min_gap=0.8)
    out.append(t.to_json("Open field", "Full-size table, no rack: balls scattered over the cloth."))

    t = Table(12, 6)
    t.add_bar(t.cx, t.cy + 1.15, 2.6, 0.26)
    t.add_bar(t.cx, t.cy - 1.15, 2.6, 0.26)
    t.scatter(20, 18, min_gap=0.75)
    out.append(t.to_json("Lanes", "Full-size open table split into lanes by two bars."))

    t = Table(10, 5, "generous")
    t.rack()
    # Easy spots for the first lesson: near the pockets and on the cue ball's line.
    for x, y in ((t.cx + 1.0, t.cy), (t.right - 1.0, t.top - 0.9), (t.right - 1.0, t.bottom + 0.9),
                 (t.cx - 0.5, t.top - 0.8), (t.cx - 0.5, t.bottom + 0.8)):
        t.markers.append((x, y))
    out.append(t.to_json("Tutorial", "Small table with generous pockets for the first lesson."))

    t = Table(12, 6)
    for dx, dy in ((-1.2, 0), (1.2, 0), (0, 1.1), (0, -1.1)):
        t.add_bumper(t.cx + dx, t.cy + dy, 0.22)
    t.scatter(20, 20, min_gap=0.75)
    out.append(t.to_json("Diamond", "Full-size open table with four posts in a diamond."))

    t = Table(10, 5, "narrow")
    t.add_bumper(t.cx - 0.4, t.cy, 0.3)
    t.add_bumper(t.cx + 0.5, t.cy + 1.0, 0.26)
    t.add_bumper(t.cx + 0.5, t.cy - 1.0, 0.26)
    t.add_corner_speed_ups()
    t.scatter(16, 21, min_gap=0.7)
    out.append(t.to_json("Pinball", "Small table, narrow pockets, three posts in the field."))

    # A cross of two bars on the centre spot: long shots across the middle bank off its arms.
    t = Table(12, 6)
    for angle in (45, -45):
        t.add_bar(t.cx, t.cy, 1.5, 0.22, angle)
    t.rack()
    t.scatter(12, 22, avoid=t.rack_zone())
    out.append(t.to_json("Cross", "Full-size table, a cross of two bars on the centre spot."))

    # Two slanting bars turn the open field into an S: one above the head string's line, one
    # below the foot spot's, both clear of the cue ball's start and its free-spot search.
    t = Table(12, 6)
    t.add_bar(t.cx - 1.3, t.cy + 1.25, 2.2, 0.24, -25)
    t.add_bar(t.cx + 1.3, t.cy - 1.25, 2.2, 0.24, -25)
    t.scatter(20, 23, min_gap=0.75)
    out.append(t.to_json("Chicane", "Full-size open table, two slanting bars in an S."))
    return out


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "data", "tables")
    os.makedirs(root, exist_ok=True)
    for i, layout in enumerate(layouts()):
        path = os.path.join(root, f"layout{i:02d}.json")
        with open(path, "w") as f:
            f.write(dump(layout) + "\n")
        print(path, len(layout["markers"]), "markers")


def dump(obj, indent=0):
    """JSON with short arrays and small objects on one line, so a layout reads like a table."""
    pad = "  " * indent
    if isinstance(obj, dict):
        flat = json.dumps(obj)
        if len(flat) <= 96 and not any(isinstance(v, (dict,)) for v in obj.values()):
            return flat
        items = [f'{pad}  {json.dumps(k)}: {dump(v, indent + 1)}' for k, v in obj.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(obj, list):
        flat = json.dumps(obj)
        if len(flat) <= 96 and all(not isinstance(v, (dict, list)) for v in obj):
            return flat
        items = [f"{pad}  {dump(v, indent + 1)}" for v in obj]
        return "[\n" + ",\n".join(items) + "\n" + pad + "]"
    return json.dumps(obj)


if __name__ == "__main__":
    main()
