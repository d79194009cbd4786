"""A city: its settings, its street grid, where its stops and spawn points stand, and the
buildings on its blocks. The missions played in it are added by `missions`."""

import math

from .randomness import Rng
from .rounding import r3
from .streets import MIN_FROM_CROSSING, ROAD_WIDTH, SETBACK, SIDEWALK, Grid, lane_pos

# The settings of each city scene, by scene name.
CITIES = {
    "SEHIR GUNDUZ": dict(seed=11, columns=4, rows=4, block=100.0, stops=18, heights=(10, 40),
                         ground=[0.42, 0.5, 0.38], asphalt=[0.25, 0.25, 0.27],
                         facade=[0.78, 0.72, 0.62], dirt=0.6, far=1000,
                         light=dict(sunDirection=[-0.4, -1, 0.3], sunColor=[1, 0.96, 0.88],
                                    ambientColor=[0.45, 0.48, 0.55], skyColor=[0.55, 0.72, 0.92],
                                    fogColor=[0.7, 0.78, 0.88], fogDensity=0.002)),
    "SEHIR KARLI": dict(seed=23, columns=5, rows=4, block=90.0, stops=20, heights=(6, 24),
                        ground=[0.93, 0.95, 0.98], asphalt=[0.55, 0.57, 0.6],
                        facade=[0.7, 0.66, 0.64], dirt=0.9, far=500,
                        light=dict(sunDirection=[-0.2, -1, 0.5], sunColor=[0.7, 0.72, 0.78],
                                   ambientColor=[0.6, 0.63, 0.7], skyColor=[0.78, 0.8, 0.84],
                                   fogColor=[0.85, 0.86, 0.9], fogDensity=0.008)),
    "SEHIR GECE": dict(seed=37, columns=4, rows=5, block=95.0, stops=19, heights=(16, 60),
                       ground=[0.08, 0.09, 0.11], asphalt=[0.06, 0.06, 0.08],
                       facade=[0.2, 0.21, 0.28], dirt=1.3, far=700,
                       light=dict(sunDirection=[0.3, -1, -0.2], sunColor=[0.2, 0.22, 0.35],
                                  ambientColor=[0.2, 0.22, 0.3], skyColor=[0.02, 0.03, 0.08],
                                  fogColor=[0.03, 0.04, 0.08], fogDensity=0.004, night=True)),
}


class City:
    def __init__(self, name, settings):
        self.name = name
        self.settings = settings
        self.rng = Rng(settings["seed"])
        self.grid = Grid(settings["columns"], settings["rows"], settings["block"])
        self.stops = []            # (name, LanePos)
        self.taken = []            # LanePos of stops, start points and spawn points
        self.place_stops()
        self.spawns = [self.free_place(self.rng) for _ in range(6)]
        self.setups = []           # (identifier, dict)

    def place_stops(self):
        g = self.grid
        lo = MIN_FROM_CROSSING / g.block
        segments = g.segments()
        self.rng.shuffle(segments)
        for seg in segments:
            if len(self.stops) >= self.settings["stops"]:
                break
            dirs = (0, 2) if seg[0] == "z" else (1, 3)
            if self.rng.uniform(0, 1) < 0.3:
                # Both sides, staggered so that the two zones do not face each other.
                places = [(dirs[0], 0.33), (dirs[1], 0.67)]
                if self.rng.below(2):
                    places = [(dirs[0], 0.67), (dirs[1], 0.33)]
            else:
                places = [(self.rng.choice(dirs), self.rng.uniform(0.36, 0.64))]
            for h, t in places:
                t = min(max(round(t * g.block * 2) / 2 / g.block, lo), 1 - lo)
                pos = lane_pos(g, seg, h, t)
                self.stops.append(("Stop%02d" % (len(self.stops) + 1), pos))
                self.taken.append(pos)

    def free_place(self, rng, keep=True):
        """A lane place for a bus to start from, clear of stops and other starts on its road."""
        g = self.grid
        segments = g.segments()
        while True:
            seg = rng.choice(segments)
            h = rng.choice((0, 2) if seg[0] == "z" else (1, 3))
            t = round(rng.uniform(MIN_FROM_CROSSING, g.block - MIN_FROM_CROSSING)) / g.block
            pos = lane_pos(g, seg, h, t)
            clear = all(other.segment() != seg or abs(other.t() - t) * g.block > 22
                        for other in self.taken)
            if clear:
                if keep:
                    self.taken.append(pos)
                return pos

    # ---- buildings --------------------------------------------------------------------------

    def buildings(self):
        g = self.grid
        rng = Rng(self.settings["seed"] * 7 + 3)
        low, high = self.settings["heights"]
        margin = ROAD_WIDTH / 2 + SIDEWALK + SETBACK
        centers, sizes, yaws = [], [], []
        for c in range(g.columns - 1):
            for r in range(g.rows - 1):
                x0, x1 = g.x(c) + margin, g.x(c + 1) - margin
                z0, z1 = g.z(r) + margin, g.z(r + 1) - margin
                for lx0, lx1 in self.split(rng, x0, x1):
                    for lz0, lz1 in self.split(rng, z0, z1):
                        self.building(rng, lx0, lx1, lz0, lz1, low, high, centers, sizes, yaws)
        return centers, sizes, yaws

    @staticmethod
    def split(rng, a, b):
        """One lot or two across a block, with a passage between them."""
        if rng.uniform(0, 1) < 0.3:
            return [(a, b)]
        cut = a + (b - a) * rng.uniform(0.4, 0.6)
        return [(a, cut - 2), (cut + 2, b)]

    @staticmethod
    def building(rng, x0, x1, z0, z1, low, high, centers, sizes, yaws):
        w = (x1 - x0) - rng.uniform(0, 6)
        d = (z1 - z0) - rng.uniform(0, 6)
        yaw = 0.0
        if rng.uniform(0, 1) < 0.2:
            yaw = rng.choice([-12.0, -8.0, 8.0, 12.0])
            # A turned box shrinks until its footprint fits the lot again.
            c, s = math.cos(math.radians(yaw)), abs(math.sin(math.radians(yaw)))
            fit = min(1.0, (x1 - x0) / (w * c + d * s), (z1 - z0) / (w * s + d * c))
            w, d = w * fit * 0.98, d * fit * 0.98
        h = rng.uniform(low, high)
        centers.append([r3((x0 + x1) / 2), r3(h / 2), r3((z0 + z1) / 2)])
        sizes.append([r3(w), r3(h), r3(d)])
        yaws.append(yaw)
