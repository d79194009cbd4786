"""The street grid of a city: crossings, lanes, places on them and the shortest way between two
places along the lanes."""

import heapq
import math

# Roads and what stands beside them, in metres.
ROAD_WIDTH = 10.0
LANE_OFFSET = 2.5
SIDEWALK = 4.0
SETBACK = 2.0                      # between the sidewalk and the buildings
MIN_FROM_CROSSING = 25.0           # stops and start points keep this far from crossing centres
KERB_HEIGHT = 0.15
# Each block's pavement leaves this square out at its corners, so that a bus turning right
# keeps its inner rear wheel off the kerb, as a real kerb's rounded corner lets it.
KERB_CORNER = 4.0
# A wheel on the pavement meets this rolling resistance beyond its tyre's (a share of its
# load): about 1 m/s2 more, so that driving there is noticeably slower.
PAVEMENT_ROLLING_RESISTANCE = 0.1

RIGHT_TURN_RADIUS = ROAD_WIDTH / 2 + LANE_OFFSET
LEFT_TURN_RADIUS = RIGHT_TURN_RADIUS + 2 * LANE_OFFSET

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


def pavement_boxes(grid):
    """The raised pavement of every block, as (centre, size) boxes standing on the ground: a
    middle strip the block's whole depth and two side strips short of its corners."""
    half = ROAD_WIDTH / 2
    c = KERB_CORNER
    y = KERB_HEIGHT / 2
    boxes = []
    for col in range(grid.columns - 1):
        for row in range(grid.rows - 1):
            x0, x1 = grid.x(col) + half, grid.x(col + 1) - half
            z0, z1 = grid.z(row) + half, grid.z(row + 1) - half
            for bx0, bx1, bz0, bz1 in ((x0 + c, x1 - c, z0, z1), (x0, x0 + c, z0 + c, z1 - c),
                                       (x1 - c, x1, z0 + c, z1 - c)):
                boxes.append(([(bx0 + bx1) / 2, y, (bz0 + bz1) / 2],
                              [bx1 - bx0, KERB_HEIGHT, bz1 - bz0]))
    return boxes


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
