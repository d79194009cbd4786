#!/usr/bin/env python3
"""Writes the game's content pack under content/: the build list, the start-up, menu and city
scenes, and the bus and bus-stop templates.

Run from the repository root: python3 tools/generate_content.py

The output depends on nothing but this file: every random choice comes from a seeded generator
of our own, so a run writes the same files byte for byte.
"""

import heapq
import json
import math
import os

CONTENT = "content"

BUSSES = ["bus_modern", "bus_london", "bus_school", "bus_yeni_city2", "bus_direksiyonlu"]
SCENES = ["SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"] * 5 + [
    "SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI", "SEHIR GUNDUZ", "SEHIR GECE",
    "SEHIR KARLI", "SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI", "SEHIR GUNDUZ",
    "SEHIR KARLI", "SEHIR GECE", "SEHIR GUNDUZ", "SEHIR KARLI", "SEHIR GECE"]
FREE_MAPS = ["FREE 1", "FREE 2", "FREE 3"]
FREE_MAP_SCENES = ["SEHIR GUNDUZ", "SEHIR GECE", "SEHIR KARLI"]

# Roads and what stands beside them, in metres.
ROAD_WIDTH = 10.0
LANE_OFFSET = 2.5
SIDEWALK = 4.0
SETBACK = 2.0                      # between the sidewalk and the buildings
STOP_FROM_LANE = 4.0               # the stop object stands this far right of its lane's centre
MIN_FROM_CROSSING = 25.0           # stops and start points keep this far from crossing centres
ZONE_SIZE = [16.0, 4.0, 6.0]       # along the lane, height, across

# The careful driver that time limits are made for.
STRAIGHT_SPEED = 8.0
TURN_SPEED = 4.0
RIGHT_TURN_RADIUS = ROAD_WIDTH / 2 + LANE_OFFSET
LEFT_TURN_RADIUS = RIGHT_TURN_RADIUS + 2 * LANE_OFFSET
TURN_SLOWING = 2.0     # s lost slowing from the straight speed to the turn speed and back
STOP_AND_GO = 12.0     # s lost braking to a standstill in a zone, settling and pulling away
BOARDING = 4.0
START = 5.0            # s: the first stop opens after 1 s, and the bus starts from rest

CITIES = {
    "SEHIR GUNDUZ": dict(seed=11, columns=4, rows=4, block=100.0, stops=18, heights=(10, 40),
                         ground=[0.42, 0.5, 0.38], asphalt=[0.25, 0.25, 0.27],
                         facade=[0.78, 0.72, 0.62], dirt=0.6, far=1000),
    "SEHIR KARLI": dict(seed=23, columns=5, rows=4, block=90.0, stops=20, heights=(6, 24),
                        ground=[0.93, 0.95, 0.98], asphalt=[0.55, 0.57, 0.6],
                        facade=[0.7, 0.66, 0.64], dirt=0.9, far=500),
    "SEHIR GECE": dict(seed=37, columns=4, rows=5, block=95.0, stops=19, heights=(16, 60),
                       ground=[0.08, 0.09, 0.11], asphalt=[0.06, 0.06, 0.08],
                       facade=[0.2, 0.21, 0.28], dirt=1.3, far=700),
}

FREE_MAP_STOPS = 12
FREE_MAP_GAIN = {"FREE 1": 60, "FREE 2": 80, "FREE 3": 100}
FREE_TIME_MARGIN = 1.3


# ---- deterministic randomness -----------------------------------------------------------------

class Rng:
    """splitmix64: the same seed gives the same draws on every Python."""

    def __init__(self, seed):
        self.state = seed & 0xFFFFFFFFFFFFFFFF

    def next(self):
        self.state = (self.state + 0x9E3779B97F4A7C15) & 0xFFFFFFFFFFFFFFFF
        z = self.state
        z = ((z ^ (z >> 30)) * 0xBF58476D1CE4E5B9) & 0xFFFFFFFFFFFFFFFF
        z = ((z ^ (z >> 27)) * 0x94D049BB133111EB) & 0xFFFFFFFFFFFFFFFF
        return z ^ (z >> 31)

    def uniform(self, a, b):
        return a + (b - a) * (self.next() >> 11) / float(1 << 53)

    def below(self, n):
        return self.next() % n

    def choice(self, items):
        return items[self.below(len(items))]

    def shuffle(self, items):
        for i in range(len(items) - 1, 0, -1):
            j = self.below(i + 1)
            items[i], items[j] = items[j], items[i]


def r3(v):
    """Rounds for the files, so that they hold no float noise."""
    return round(v, 3) + 0.0


def ceil5(seconds):
    return int(5 * math.ceil(seconds / 5.0))


# ---- the street grid --------------------------------------------------------------------------

# Headings: 0 +Z, 1 +X, 2 -Z, 3 -X.
FORWARD = [(0, 1), (1, 0), (0, -1), (-1, 0)]


def right_of(h):
    return FORWARD[(h + 1) % 4]


class Grid:
    def __init__(self, columns, rows, block):
        self.columns, self.rows, self.block = columns, rows, block
        # Centred on the world origin.
        self.ox = -block * (columns - 1) / 2
        self.oz = -block * (rows - 1) / 2

    def x(self, c):
        return self.ox + c * self.block

    def z(self, r):
        return self.oz + r * self.block

    def inside(self, c, r):
        return 0 <= c < self.columns and 0 <= r < self.rows

    def segments(self):
        """Every road segment between two neighbouring crossings: (axis, road, k)."""
        out = [("z", c, k) for c in range(self.columns) for k in range(self.rows - 1)]
        out += [("x", r, k) for r in range(self.rows) for k in range(self.columns - 1)]
        return out


class LanePos:
    """A place on a lane: heading h, on the road segment (road, k), `along` metres past the
    crossing the lane leaves from."""

    def __init__(self, grid, h, road, k, along):
        self.grid, self.h, self.road, self.k, self.along = grid, h, road, k, along

    def key(self):
        g = self.grid
        return (g.columns, g.rows, g.block, self.h, self.road, self.k, self.along)

    def segment(self):
        return ("z" if self.h % 2 == 0 else "x", self.road, self.k)

    def t(self):
        """Share of the way along the segment from its lower crossing."""
        share = self.along / self.grid.block
        return share if self.h in (0, 1) else 1 - share

    def point(self):
        g = self.grid
        if self.h % 2 == 0:
            x = g.x(self.road) + right_of(self.h)[0] * LANE_OFFSET
            z = g.z(self.k) + self.t() * g.block
        else:
            x = g.x(self.k) + self.t() * g.block
            z = g.z(self.road) + right_of(self.h)[1] * LANE_OFFSET
        return (x, z)

    def yaw(self):
        return 90.0 * self.h

    def entry(self):
        """The crossing the lane leaves from, as (column, row)."""
        if self.h == 0: return (self.road, self.k)
        if self.h == 2: return (self.road, self.k + 1)
        if self.h == 1: return (self.k, self.road)
        return (self.k + 1, self.road)

    def exit(self):
        if self.h == 0: return (self.road, self.k + 1)
        if self.h == 2: return (self.road, self.k)
        if self.h == 1: return (self.k + 1, self.road)
        return (self.k, self.road)


def lane_pos(grid, segment, h, t):
    """The place at share t (from the lower crossing) of a segment, on the lane of heading h."""
    _, road, k = segment
    along = t * grid.block if h in (0, 1) else (1 - t) * grid.block
    return LanePos(grid, h, road, k, along)


class Drive:
    """A way along the lanes: its length, how much of it is turning, and how many turns."""

    def __init__(self, length, arcs, turns):
        self.length, self.arcs, self.turns = length, arcs, turns

    def seconds(self):
        return ((self.length - self.arcs) / STRAIGHT_SPEED + self.arcs / TURN_SPEED
                + TURN_SLOWING * self.turns)


def turn(h_in, h_out):
    """Length change (against driving through the lane corner point) and arc of a turn."""
    if h_out == h_in:
        return 0.0, 0.0
    if h_out == (h_in + 1) % 4:   # right: inside the crossing, on a tight arc
        r, legs = RIGHT_TURN_RADIUS, -2 * LANE_OFFSET
    else:                         # left: across the crossing, on a wide arc
        r, legs = LEFT_TURN_RADIUS, 2 * LANE_OFFSET
    arc = math.pi / 2 * r
    return legs + arc - 2 * r, arc


def shortest_drive(a, b):
    """The shortest way from `a` to `b` along lanes, turning only at crossings and never turning
    back; None when there is none."""
    g = a.grid
    if a.h == b.h and a.segment() == b.segment() and b.along - a.along > 8:
        return Drive(b.along - a.along, 0.0, 0)
    goal = b.entry()
    # Dijkstra over (crossing, arriving heading) by length, then by turns.
    start = (a.exit(), a.h)
    best = {start: (g.block - a.along, 0, 0.0)}
    queue = [(g.block - a.along, 0, 0.0, start)]
    result = None
    while queue:
        length, turns, arcs, state = heapq.heappop(queue)
        if (length, turns, arcs) != best[state]:
            continue
        if result and (length, turns) >= (result.length, result.turns):
            break
        (c, r), h_in = state
        for h_out in (h_in, (h_in + 1) % 4, (h_in + 3) % 4):
            extra, arc = turn(h_in, h_out)
            cand = (length + extra, turns + (h_out != h_in), arcs + arc)
            if (c, r) == goal and h_out == b.h:
                total = Drive(cand[0] + b.along, cand[2], cand[1])
                if not result or (total.length, total.turns) < (result.length, result.turns):
                    result = total
                continue
            dc, dr = FORWARD[h_out]
            if not g.inside(c + dc, r + dr):
                continue
            nxt = ((c + dc, r + dr), h_out)
            cand = (cand[0] + g.block, cand[1], cand[2])
            if nxt not in best or cand[:2] < best[nxt][:2]:
                best[nxt] = cand
                heapq.heappush(queue, cand + (nxt,))
    return result


_drives = {}


def drive(a, b):
    key = (a.key(), b.key())
    if key not in _drives:
        _drives[key] = shortest_drive(a, b)
    return _drives[key]


def hop_seconds(a, b):
    """A careful driver's time from `a` to a stop at `b`, the stop and its boarding included."""
    return drive(a, b).seconds() + STOP_AND_GO + BOARDING


def route_seconds(start, stops):
    total = START
    here = start
    for s in stops:
        total += hop_seconds(here, s)
        here = s
    return total


def mission_margin(n):
    """From 2x at mission 1 down to 1.4x at mission 30."""
    return 2.0 - 0.6 * (n - 1) / 29


def mission_stop_count(n):
    return 3 + (n - 1) // 5


def mission_gain(n):
    return 250 + 50 * (n - 1)


# ---- the city -----------------------------------------------------------------------------------

class City:
    def __init__(self, name, spec):
        self.name = name
        self.spec = spec
        self.rng = Rng(spec["seed"])
        self.grid = Grid(spec["columns"], spec["rows"], spec["block"])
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
            if len(self.stops) >= self.spec["stops"]:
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

    def candidate_route(self, count, rng):
        """A start and `count` different stops, each drawn from the five nearest to the last."""
        start = self.free_place(rng, keep=False)
        chosen = []
        here = start
        for _ in range(count):
            options = sorted((drive(here, pos).length, i)
                             for i, (_, pos) in enumerate(self.stops) if i not in chosen)
            i = rng.choice(options[:5])[1]
            chosen.append(i)
            here = self.stops[i][1]
        return start, chosen

    def add_mission(self, n, previous_time):
        """The route of mission n: of 60 drawn routes, the one whose time limit is the least that
        still exceeds the previous mission's, so that limits grow with the mission number."""
        rng = Rng(self.spec["seed"] * 1000 + n)
        count = mission_stop_count(n)
        options = []
        for _ in range(60):
            start, chosen = self.candidate_route(count, rng)
            seconds = route_seconds(start, [self.stops[i][1] for i in chosen])
            options.append((ceil5(seconds * mission_margin(n)), start, chosen))
        above = [o for o in options if o[0] > previous_time]
        limit, start, chosen = (min(above, key=lambda o: o[0]) if above
                                else max(options, key=lambda o: o[0]))
        self.taken.append(start)
        self.setups.append((str(n), dict(start=start, stops=chosen, time=limit,
                                         gain=mission_gain(n), free=False, timeGain=0)))
        return limit

    def add_free_map(self, identifier):
        rng = Rng(self.spec["seed"] * 1000 + 900)
        start = self.free_place(rng)
        indexes = list(range(len(self.stops)))
        rng.shuffle(indexes)
        chosen = indexes[:FREE_MAP_STOPS]
        pos = [self.stops[i][1] for i in chosen]
        longest = max(hop_seconds(a, b) for a in pos for b in pos if a is not b)
        time_gain = ceil5(longest * FREE_TIME_MARGIN)
        first = START + hop_seconds(start, pos[0])
        self.setups.append((identifier, dict(start=start, stops=chosen,
                                             time=max(time_gain, ceil5(first * 1.5)),
                                             gain=FREE_MAP_GAIN[identifier], free=True,
                                             timeGain=time_gain)))

    # ---- buildings --------------------------------------------------------------------------

    def buildings(self):
        g = self.grid
        rng = Rng(self.spec["seed"] * 7 + 3)
        low, high = self.spec["heights"]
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


# ---- scene-file helpers -------------------------------------------------------------------------

def node(name, components=None, children=None, **keys):
    n = {"name": name}
    for k in ("tag", "active", "position", "rotation", "scale", "template"):
        if k in keys:
            n[k] = keys.pop(k)
    assert not keys, keys
    if components:
        n["components"] = components
    if children:
        n["children"] = children
    return n


def comp(type_name, **fields):
    c = {"type": type_name}
    c.update(fields)
    return c


def layout(amin, amax):
    return comp("RectLayout", anchorMin=list(amin), anchorMax=list(amax))


def text(name, content, rect, size=24, color=(1, 1, 1, 1), extra=None):
    return node(name, [layout(*rect), comp("Text", text=content, fontSize=size,
                                           color=list(color))] + (extra or []))


def button(name, label, rect, target, type_name, op):
    binding = {"target": target, "type": type_name, "op": op}
    return node(name, [layout(*rect), comp("Image", sprite="button"),
                       comp("Button", onClick=[binding])],
                [text("Label", label, ((0, 0), (1, 1)), 22, (0.1, 0.1, 0.1, 1))])


def material(name, color=None, texture=None):
    fields = {}
    if color is not None:
        fields["color"] = color
    if texture is not None:
        fields["texture"] = texture
    return node(name, [comp("Material", **fields)])


def loading_panel(prefix):
    return node("LoadingPanel", [
        layout((0, 0), (1, 1)),
        comp("Image", sprite="loading_background"),
        comp("LoadingScript", loadingBar=prefix + "/LoadingPanel/Bar",
             percent=prefix + "/LoadingPanel/Percent"),
    ], [
        node("Bar", [layout((0.2, 0.1), (0.8, 0.14)), comp("Image", sprite="loading_bar",
                                                          fillAmount=0.0)]),
        text("Percent", "0", ((0.45, 0.15), (0.55, 0.22)), 28),
    ], active=False)


# ---- scenes -------------------------------------------------------------------------------------

def startup_scene():
    return {"objects": [
        node("Main Camera", [comp("Camera")], tag="MainCamera", position=[0, 1, -10]),
        node("Loader", [comp("LOADING", Ads="Ads")]),
        node("Ads", active=False),
        node("Analytics", [comp("Analytics")]),
    ]}


def menu_scene():
    return {"objects": [
        node("Main Camera", [comp("Camera", fieldOfView=50)], tag="MainCamera",
             position=[0, 3, -12], rotation=[8, 0, 0]),
        node("Canvas", [
            comp("Canvas"),
            comp("LevelEngine", LoadingPanel="Canvas/LoadingPanel",
                 loadingScript="Canvas/LoadingPanel"),
        ], [loading_panel("Canvas")]),
    ]}


def stop_template(name, along_x):
    """A curbside stop. Its local +Z points from the kerb to the road and the bus it serves
    drives along local +X, so the zone's yaw + 90 is the bus's heading. The zone's tolerance
    box is in world axes: a stop on a road along X takes the swapped one."""
    mats = name + "/Materials/"
    passengers = []
    for g in range(1, 4):
        people = [node("Passenger%d" % p, [
            comp("Animator", parameters=["Board"], startTrue=["Idle"]),
            comp("MeshRenderer", mesh="passenger", materials=[mats + "Coat%d" % ((g + p) % 3)]),
        ], position=[r3(-2.5 + 1.4 * p - 0.3 * g), 0, r3(0.4 + 0.3 * ((p + g) % 2))])
            for p in range(1, g + 2)]
        passengers.append(node("Passengers%d" % g, children=people, active=False))
    return {"object": node(name, [
        comp("BusStopScript", animationNumber=3, animationTag="Passengers"),
    ], [
        node("Shelter", [comp("MeshRenderer", mesh="bus_shelter",
                              materials=[mats + "Shelter"])], position=[0, 0, -0.8]),
        node("Sign", [comp("MeshRenderer", mesh="bus_stop_sign", materials=[mats + "Sign"])],
             position=[-3.5, 0, 0.6]),
        node("Zone", [
            comp("BoxCollider", isTrigger=True, size=ZONE_SIZE, center=[0, ZONE_SIZE[1] / 2, 0]),
            comp("BusStopAreaScript", tolarance=[3, 2] if along_x else [2, 3], maxSpeed=1.5,
                 areaFriction=0.02, tolaranceAreaFriction=0.2, angleDifferenceTolarance=20,
                 showArea=True, showOnEnter=True, markerEffectHeight=0.5, markerEffectSpeed=1),
        ], [
            node("BusStopMarker", [comp("MeshRenderer", mesh="stop_marker",
                                        materials=[mats + "Marker"])], position=[0, 4.5, 0]),
            node("Area", [comp("MeshRenderer", mesh="stop_area", materials=[mats + "Area"])],
                 scale=[ZONE_SIZE[0], 1, ZONE_SIZE[2]]),
        ], position=[0, 0, STOP_FROM_LANE]),
        node("AnimationCamera", [comp("Camera", fieldOfView=45)], active=False,
             position=[7, 2.2, 9], rotation=[8, 215, 0]),
    ] + passengers + [
        node("Materials", children=[
            material("Shelter", [0.55, 0.6, 0.65]),
            material("Sign", [0.1, 0.35, 0.8]),
            material("Marker", [1, 0.85, 0.1]),
            material("Area", [0.2, 0.9, 0.3, 0.35]),
            material("Coat0", [0.6, 0.2, 0.2]),
            material("Coat1", [0.2, 0.3, 0.6]),
            material("Coat2", [0.3, 0.3, 0.3]),
        ]),
    ])}


def city_scene(city):
    g = city.grid
    spec = city.spec
    objects = []
    objects.append(node("Materials", children=[
        material("Ground", spec["ground"]),
        material("Asphalt", spec["asphalt"]),
        material("Facade", spec["facade"], "facade"),
        material("StartMarker", [0.2, 0.6, 1, 0.5]),
        material("Arrow", [1, 0.8, 0.1]),
    ]))
    objects.append(node("Ground", [comp("PlaneCollider"),
                                   comp("MeshRenderer", mesh="plane",
                                        materials=["Materials/Ground"])]))
    objects.append(node("Streets", [
        comp("StreetGrid", origin=[r3(g.ox), 0, r3(g.oz)], blockSize=g.block,
             columns=g.columns, rows=g.rows, roadWidth=ROAD_WIDTH, laneOffset=LANE_OFFSET),
        comp("MeshRenderer", mesh="street_grid", materials=["Materials/Asphalt"]),
    ]))
    centers, sizes, yaws = city.buildings()
    objects.append(node("Buildings", [
        comp("BoxSetCollider", centers=centers, sizes=sizes, yaws=yaws),
        comp("MeshRenderer", mesh="box_set", materials=["Materials/Facade"]),
    ]))

    stops = []
    for name, pos in city.stops:
        x, z = pos.point()
        rx, rz = right_of(pos.h)
        stops.append(node(name, template="bus_stop_x" if pos.h % 2 else "bus_stop",
                          position=[r3(x + rx * STOP_FROM_LANE), 0,
                                    r3(z + rz * STOP_FROM_LANE)],
                          rotation=[0, (pos.yaw() - 90) % 360, 0]))
    objects.append(node("BusStops", children=stops))

    objects.append(node("Camera", [
        comp("Camera", fieldOfView=60, farClip=spec["far"]),
        comp("LensDirt", texture="lens_dirt", intensity=spec["dirt"]),
        comp("VehicleCamera", distance=14, height=5),
    ], [
        node("arrow", [comp("MeshRenderer", mesh="arrow", materials=["Materials/Arrow"])],
             tag="Arrow", position=[0, -1.6, 6]),
    ], position=[0, 6, -14]))
    objects.append(node("FreeCamera", [
        comp("Camera", fieldOfView=60, farClip=spec["far"]),
        comp("VehicleCamera", distance=12, height=4.5),
    ], active=False, position=[0, 6, -14]))

    objects.append(node("Canvas", [comp("Canvas", sortOrder=1)], [
        node("WinPanel", [layout((0.25, 0.2), (0.75, 0.8)), comp("Image", sprite="panel")], [
            text("Title", "MISSION COMPLETE", ((0, 0.8), (1, 0.95)), 36),
            text("Gain", "0", ((0.3, 0.62), (0.7, 0.76)), 32, (1, 0.85, 0.1, 1)),
            text("NewLevel", "", ((0.3, 0.5), (0.7, 0.6)), 24),
            button("DoubleCash", "2x", ((0.35, 0.36), (0.65, 0.46)), "GameMenu",
                   "GameOverMenuController", "DoubleCash"),
            button("Next", "NEXT", ((0.68, 0.08), (0.95, 0.2)), "GameMenu",
                   "GameOverMenuController", "NextLevel"),
            button("Again", "AGAIN", ((0.37, 0.08), (0.63, 0.2)), "GameMenu",
                   "GameOverMenuController", "PlayAgain"),
            button("Home", "MENU", ((0.05, 0.08), (0.32, 0.2)), "GameMenu",
                   "GameOverMenuController", "MainMenu"),
        ], active=False),
        node("LosePanel", [layout((0.25, 0.2), (0.75, 0.8)), comp("Image", sprite="panel")], [
            text("Title", "TIME IS UP", ((0, 0.8), (1, 0.95)), 36),
            text("Gain", "0", ((0.3, 0.62), (0.7, 0.76)), 32, (1, 0.85, 0.1, 1)),
            button("ExtraTime", "+30 s", ((0.3, 0.36), (0.7, 0.48)), "GameMenu",
                   "LevelRewarded", "give"),
            button("Again", "AGAIN", ((0.52, 0.08), (0.9, 0.2)), "GameMenu",
                   "GameOverMenuController", "PlayAgain"),
            button("Home", "MENU", ((0.1, 0.08), (0.48, 0.2)), "GameMenu",
                   "GameOverMenuController", "MainMenu"),
        ], active=False),
        loading_panel("Canvas"),
    ]))
    objects.append(node("GameMenu", [
        comp("LevelEngine", LoadingPanel="Canvas/LoadingPanel",
             loadingScript="Canvas/LoadingPanel"),
        comp("GameOverMenuController", levelEngine="GameMenu",
             DoublecashBtn="Canvas/WinPanel/DoubleCash"),
        comp("LevelRewarded"),
    ]))

    spawns = []
    for i, pos in enumerate(city.spawns):
        x, z = pos.point()
        spawns.append(node("Spawn%d" % (i + 1), position=[r3(x), 0, r3(z)],
                           rotation=[0, pos.yaw(), 0]))
    objects.append(node("SpawnPoints", children=spawns))

    setups = []
    for identifier, s in city.setups:
        base = "Selector/" + identifier
        x, z = s["start"].point()
        setups.append(node(identifier, children=[
            node("StartPoint", [
                comp("StartPointScript", time=float(s["time"]), gain=s["gain"],
                     isFreeMap=s["free"], timeGain=s["timeGain"], camera="Camera",
                     canvas="Canvas",
                     busStops=["BusStops/" + city.stops[i][0] for i in s["stops"]],
                     loseScreen="Canvas/LosePanel", winScreen="Canvas/WinPanel",
                     winScreenGainText="Canvas/WinPanel/Gain",
                     loseScreenGainText="Canvas/LosePanel/Gain",
                     newLevel="Canvas/WinPanel/NewLevel"),
                comp("MeshRenderer", mesh="start_marker", materials=["Materials/StartMarker"]),
            ], position=[r3(x), 0, r3(z)], rotation=[0, s["start"].yaw(), 0]),
            # The counter follows one route, so each set-up brings its own, shown with it.
            node("Hud", [comp("Canvas", sortOrder=0)], [
                text("Counter", "", ((0.42, 0.9), (0.58, 0.98)), 34,
                     extra=[comp("BackDownCounterScript", startPoint=base + "/StartPoint")]),
            ]),
        ], active=False))
    objects.append(node("Selector", [
        comp("LevelSelector", camera1="FreeCamera",
             spawnPoint=["SpawnPoints/Spawn%d" % (i + 1) for i in range(len(city.spawns))]),
        comp("MeshRenderer", mesh="selector_marker", materials=["Materials/StartMarker"]),
    ], setups))
    return {"objects": objects}


# ---- buses --------------------------------------------------------------------------------------

# Close to the 12 m, 10 t bus that is known to drive and stop well: the others differ in size,
# mass and power as their kinds do.
BUS_SPECS = {
    "bus_modern": dict(body=[2.5, 2.8, 12.0], body_y=1.9, mass=10000, com_y=0.95,
                       front=3.6, rear=-2.6, torque=1000, top=22, doors=[4.9, -0.4],
                       colors=[("White", [1, 1, 1]), ("Red", [0.85, 0.1, 0.1]),
                               ("Blue", [0.1, 0.3, 0.8]), ("Yellow", [0.95, 0.8, 0.1]),
                               ("Green", [0.1, 0.6, 0.3])],
                       textures=["bus_modern_stripes", "bus_modern_city"]),
    "bus_london": dict(body=[2.5, 4.2, 11.2], body_y=2.6, mass=11500, com_y=1.15,
                       front=3.4, rear=-2.5, torque=1100, top=20, doors=[4.5, -0.6],
                       colors=[("Red", [0.8, 0.05, 0.05]), ("Cream", [0.95, 0.92, 0.8]),
                               ("Green", [0.05, 0.4, 0.2]), ("Black", [0.08, 0.08, 0.08])],
                       textures=["bus_london_classic", "bus_london_advert"]),
    "bus_school": dict(body=[2.4, 2.7, 10.0], body_y=1.85, mass=8000, com_y=0.9,
                       front=3.0, rear=-2.4, torque=850, top=20, doors=[4.0],
                       colors=[("Yellow", [0.98, 0.75, 0.05]), ("White", [1, 1, 1]),
                               ("Orange", [0.95, 0.5, 0.1]), ("Blue", [0.15, 0.3, 0.7])],
                       textures=["bus_school_lettering", "bus_school_checker"]),
    "bus_yeni_city2": dict(body=[2.55, 3.0, 13.5], body_y=2.0, mass=12500, com_y=1.0,
                           front=3.9, rear=-2.9, torque=1250, top=22, doors=[5.6, 0.4, -4.2],
                           steer=40,
                           colors=[("White", [1, 1, 1]), ("Silver", [0.7, 0.72, 0.75]),
                                   ("Turquoise", [0.1, 0.65, 0.7]), ("Red", [0.8, 0.15, 0.1]),
                                   ("Navy", [0.08, 0.12, 0.35])],
                           textures=["bus_yeni_city2_wave", "bus_yeni_city2_metro"]),
    "bus_direksiyonlu": dict(body=[2.55, 3.1, 12.5], body_y=2.0, mass=11000, com_y=1.0,
                             front=3.7, rear=-2.7, torque=1250, top=24, doors=[5.1, -0.5],
                             colors=[("Pearl", [0.96, 0.96, 0.94]), ("Black", [0.05, 0.05, 0.06]),
                                     ("Gold", [0.8, 0.65, 0.25]), ("Wine", [0.45, 0.05, 0.12]),
                                     ("Graphite", [0.25, 0.27, 0.3])],
                             textures=["bus_direksiyonlu_carbon", "bus_direksiyonlu_flame"]),
}

REFERENCE_MASS = 10000.0


def bus_template(name, spec):
    load = spec["mass"] / REFERENCE_MASS   # springs, dampers and brakes carry the mass alike
    half_track = 1.05
    wheel_y = 0.95
    wheel = comp("WheelCollider", radius=0.5, suspensionDistance=0.35,
                 suspensionSpring=r3(250000 * load), suspensionDamper=r3(25000 * load),
                 forceHeight=0.6, sidewaysExtremumSlip=1, sidewaysExtremumValue=1,
                 sidewaysAsymptoteSlip=2, sidewaysAsymptoteValue=0.8, sidewaysStiffness=1)
    wheels = []
    for label, x, z in (("WheelFL", -half_track, spec["front"]), ("WheelFR", half_track, spec["front"]),
                        ("WheelRL", -half_track, spec["rear"]), ("WheelRR", half_track, spec["rear"])):
        wheels.append(node(label, [dict(wheel), comp("MeshRenderer", mesh="bus_wheel",
                                                     materials=[name + "/Parts/Tyre"])],
                           position=[x, wheel_y, z]))
    first_paint = name + "/Paints/" + spec["colors"][0][0]
    half_width = spec["body"][0] / 2
    doors = []
    labels = {1: ["FrontDoor"], 2: ["FrontDoor", "RearDoor"],
              3: ["FrontDoor", "MiddleDoor", "RearDoor"]}[len(spec["doors"])]
    for label, z in zip(labels, spec["doors"]):
        doors.append(node(label, [comp("MeshRenderer", mesh="bus_door", materials=[first_paint])],
                          position=[r3(half_width + 0.02), 1.55, z]))
    paints = [material(c, rgb) for c, rgb in spec["colors"]]
    textures = [material(t.split("_")[-1].capitalize(), [1, 1, 1], t) for t in spec["textures"]]
    return {"object": node(name, [
        comp("RigidBody", mass=spec["mass"], centerOfMass=[0, spec["com_y"], 0]),
        comp("VehicleController", enabled=False,
             steeredWheels=[name + "/WheelFL", name + "/WheelFR"],
             drivenWheels=[name + "/WheelRL", name + "/WheelRR"],
             maxSteerAngle=spec.get("steer", 35), engineTorque=spec["torque"], topSpeed=spec["top"],
             maxBrakeTorque=r3(6000 * load), handbrakeTorque=r3(8000 * load)),
        comp("MaterialLoader", busBody=name + "/Body",
             busDoors=[name + "/" + d["name"] for d in doors],
             colors=[name + "/Paints/" + c for c, _ in spec["colors"]],
             textures=[name + "/Textures/" + t["name"] for t in textures]),
    ], [
        node("Body", [comp("BoxCollider", size=spec["body"]),
                      comp("MeshRenderer", mesh=name, materials=[first_paint])],
             tag="Player", position=[0, spec["body_y"], 0]),
    ] + doors + wheels + [
        node("Paints", children=paints),
        node("Textures", children=textures),
        node("Parts", children=[material("Tyre", [0.08, 0.08, 0.08])]),
    ], tag="Player")}


# ---- writing ------------------------------------------------------------------------------------

def dump(value, indent=0):
    """JSON with objects and lists of objects spread over lines, and lists of plain values (and
    of short lists) kept on one line, so that the files read well and diff well."""
    pad = "  " * indent
    inner = "  " * (indent + 1)
    if isinstance(value, dict):
        if not value:
            return "{}"
        items = ['%s%s: %s' % (inner, json.dumps(k), dump(v, indent + 1)) for k, v in value.items()]
        return "{\n" + ",\n".join(items) + "\n" + pad + "}"
    if isinstance(value, list):
        if all(not isinstance(v, (dict, list)) for v in value):
            return "[" + ", ".join(dump(v) for v in value) + "]"
        if all(isinstance(v, list) and all(not isinstance(x, (dict, list)) for x in v)
               for v in value):
            return "[\n" + ",\n".join(inner + dump(v) for v in value) + "\n" + pad + "]"
        return "[\n" + ",\n".join(inner + dump(v, indent + 1) for v in value) + "\n" + pad + "]"
    if isinstance(value, float):
        return repr(int(value)) if value == int(value) and abs(value) < 1e15 else repr(value)
    return json.dumps(value, ensure_ascii=False)


def write(relative, doc):
    path = os.path.join(CONTENT, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(dump(doc) + "\n")


def main():
    cities = {name: City(name, spec) for name, spec in CITIES.items()}
    previous = 0
    for n, scene in enumerate(SCENES, start=1):
        previous = cities[scene].add_mission(n, previous)
    for identifier, scene in zip(FREE_MAPS, FREE_MAP_SCENES):
        cities[scene].add_free_map(identifier)

    write("build.json", {"scenes": ["Startup", "0-Menu"] + list(CITIES)})
    write("scenes/Startup.json", startup_scene())
    write("scenes/0-Menu.json", menu_scene())
    for name, city in cities.items():
        write("scenes/%s.json" % name, city_scene(city))
    write("templates/bus_stop.json", stop_template("bus_stop", along_x=False))
    write("templates/bus_stop_x.json", stop_template("bus_stop_x", along_x=True))
    for name in BUSSES:
        write("templates/%s.json" % name, bus_template(name, BUS_SPECS[name]))

    for name, city in cities.items():
        for identifier, s in city.setups:
            print("%-13s %-7s stops %2d  time %4d s  gain %4d  timeGain %3d" % (
                name, identifier, len(s["stops"]), s["time"], s["gain"], s["timeGain"]))


if __name__ == "__main__":
    main()
