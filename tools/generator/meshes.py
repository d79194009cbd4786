"""The meshes of the game, written as glTF files under content/meshes/ so that any of them can
be replaced by a modelled one: bus bodies with windows and lights, doors, wheels, the buildings'
box, each city's roads with lane markings, its kerbed pavements and its ground, stop shelters
and signs, passengers, the markers, the garage's turntable, and the driver and his steering
wheel. Colours are vertex colours, multiplied in the game by the renderer's material colour:
a bus body's paint tints its white parts, while windows, lights and bumpers keep their own."""

import math

from .bus_templates import BUS_MODELS
from .car_kit_scene import KIT_MESHES
from .gltf import Mesh, write_gltf
from .streets import KERB_CORNER, ROAD_WIDTH, SIDEWALK, pavement_boxes

WHITE = (1, 1, 1)
GLASS = (0.12, 0.16, 0.2)
RUBBER = (0.15, 0.15, 0.15)
LIGHT = (1, 0.95, 0.75)
TAIL = (0.8, 0.1, 0.08)
MARKING = (0.95, 0.95, 0.9)
KERB = (0.62, 0.62, 0.6)
PAVEMENT = (0.5, 0.5, 0.48)


def bus_body(model):
    """Centred on the body object, filling the body's collider box."""
    w, h, l = model["body"]
    m = Mesh()
    m.box((0, 0.08, 0), (w, h - 0.16, l), WHITE)
    m.box((0, -h / 2 + 0.2, 0), (w + 0.04, 0.3, l + 0.06), RUBBER)
    # A band of side windows, the windscreen, the rear window.
    band_y, band_h = h * 0.18, h * 0.32
    m.box((0, band_y, -0.2), (w + 0.02, band_h, l * 0.86), GLASS)
    m.box((0, band_y - 0.1, l / 2), (w * 0.9, band_h + 0.5, 0.06), GLASS)
    m.box((0, band_y, -l / 2), (w * 0.8, band_h * 0.8, 0.06), GLASS)
    for side in (-1, 1):
        m.box((side * w * 0.36, -h / 2 + 0.55, l / 2 + 0.02), (0.35, 0.2, 0.04), LIGHT)
        m.box((side * w * 0.38, -h / 2 + 0.6, -l / 2 - 0.02), (0.25, 0.3, 0.04), TAIL)
    m.box((0, h / 2 - 0.05, l / 2 - 0.1), (w * 0.6, 0.2, 0.1), (0.1, 0.1, 0.1))
    return m


def bus_door():
    """A door on the bus's right side: glass above a painted panel."""
    m = Mesh()
    m.box((0, 0, 0), (0.04, 2.2, 1.1), WHITE)
    m.box((0.02, 0.35, -0.27), (0.03, 1.2, 0.45), GLASS)
    m.box((0.02, 0.35, 0.27), (0.03, 1.2, 0.45), GLASS)
    return m


def bus_wheel():
    """A tyre with a lighter hub and a spoke, so that its turning shows."""
    m = Mesh()
    m.cylinder_x((0, 0, 0), 0.5, 0.35, WHITE, cap=(3, 3, 3))
    for side in (-1, 1):
        m.box((side * 0.18, 0, 0), (0.02, 0.55, 0.12), (6, 6, 6))
    return m


def building():
    """The box of one building, a unit cube on its centre (the box set scales it); a little
    darker at its foot."""
    m = Mesh()
    m.box((0, 0, 0), (1, 1, 1), WHITE, top=(0.8, 0.8, 0.82))
    return m


GROUND_HALF = 2000
# How far the ground reaches in under the streets' mesh at the edges of what it leaves out, so
# that no seam opens between the two.
GROUND_UNDER_STREETS = 0.5


def plane():
    m = Mesh()
    s = GROUND_HALF
    m.flat([(-s, -s), (-s, s), (s, s), (s, -s)], 0, WHITE)
    return m


def city_ground(grid):
    """The ground around a city: a plane like `plane` without what the streets' mesh covers
    wholly, the roads and pavements from the outer roads' edges in, since a software renderer
    pays for every pixel the streets hide. What shows between them stays: the corners each
    block's pavement leaves out at the crossings."""
    m = Mesh()
    s, u = GROUND_HALF, GROUND_UNDER_STREETS
    half = ROAD_WIDTH / 2
    x0, x1 = grid.x(0) - half + u, grid.x(grid.columns - 1) + half - u
    z0, z1 = grid.z(0) - half + u, grid.z(grid.rows - 1) + half - u
    # The ring round the city, as four quads from the plane's edges to the hole's.
    for ring in (((-s, -s), (s, -s), (x1, z0), (x0, z0)), ((s, -s), (s, s), (x1, z1), (x1, z0)),
                 ((s, s), (-s, s), (x0, z1), (x1, z1)), ((-s, s), (-s, -s), (x0, z0), (x0, z1))):
        m.flat(list(ring), 0, WHITE)
    c = KERB_CORNER
    for col in range(grid.columns - 1):
        for row in range(grid.rows - 1):
            bx0, bx1 = grid.x(col) + half, grid.x(col + 1) - half
            bz0, bz1 = grid.z(row) + half, grid.z(row + 1) - half
            for cx0, cz0 in ((bx0, bz0), (bx1 - c, bz0), (bx0, bz1 - c), (bx1 - c, bz1 - c)):
                a0, a1, b0, b1 = cx0 - u, cx0 + c + u, cz0 - u, cz0 + c + u
                m.flat([(a0, b0), (a0, b1), (a1, b1), (a1, b0)], 0, WHITE)
    return m


# The longest piece, along a road, of the asphalt's quads: the eye rides above the road, and
# the fog worked out at a quad's corners bends by less than a level of 255 across one this short
# (its diagonal within the 16 m the window fogs at the corners).
ASPHALT_PIECE = 12.0


def streets(grid, asphalt):
    """The roads of a city's grid with dashed centre lines, in pieces along each road. The
    asphalt's colour is the city's, since the markings must stay white."""
    m = Mesh()
    half = ROAD_WIDTH / 2
    x0, x1 = grid.x(0) - half, grid.x(grid.columns - 1) + half
    z0, z1 = grid.z(0) - half, grid.z(grid.rows - 1) + half
    asphalt = tuple(asphalt)

    def cuts(a, b):
        n = math.ceil((b - a) / ASPHALT_PIECE)
        return [(a + (b - a) * k / n, a + (b - a) * (k + 1) / n) for k in range(n)]

    for c in range(grid.columns):
        x = grid.x(c)
        for a, b in cuts(z0, z1):
            m.flat([(x - half, a), (x - half, b), (x + half, b), (x + half, a)], 0.02, asphalt)
    for r in range(grid.rows):
        z = grid.z(r)
        for a, b in cuts(x0, x1):
            m.flat([(a, z - half), (a, z + half), (b, z + half), (b, z - half)], 0.021, asphalt)
    dash, gap = 3.0, 3.0
    for c in range(grid.columns):
        x = grid.x(c)
        for r in range(grid.rows - 1):
            z = grid.z(r) + half + 1
            while z + dash < grid.z(r + 1) - half - 1:
                m.flat([(x - 0.1, z), (x - 0.1, z + dash), (x + 0.1, z + dash), (x + 0.1, z)],
                       0.03, MARKING)
                z += dash + gap
    for r in range(grid.rows):
        z = grid.z(r)
        for c in range(grid.columns - 1):
            x = grid.x(c) + half + 1
            while x + dash < grid.x(c + 1) - half - 1:
                m.flat([(x, z - 0.1), (x, z + 0.1), (x + dash, z + 0.1), (x + dash, z - 0.1)],
                       0.03, MARKING)
                x += dash + gap
    return m


def pavements(grid):
    """The raised, kerbed pavement on each block, a mesh apart from the roads': its long faces
    lie beside the eye, never under it, and keep their fog per pixel."""
    m = Mesh()
    for center, size in pavement_boxes(grid):
        m.box(tuple(center), tuple(size), KERB, top=PAVEMENT)
    return m


def bus_shelter():
    """Posts, a roof, a glass back wall and a bench, its front toward local +Z."""
    m = Mesh()
    frame = (0.35, 0.38, 0.42)
    for x in (-1.9, 1.9):
        for z in (-0.6, 0.6):
            m.box((x, 1.25, z), (0.1, 2.5, 0.1), frame)
    m.box((0, 2.55, 0), (4.2, 0.1, 1.6), WHITE)
    m.box((0, 1.4, -0.6), (3.8, 2.0, 0.04), (0.6, 0.75, 0.8))
    m.box((0, 0.45, -0.3), (3.0, 0.08, 0.45), (0.55, 0.35, 0.2))
    return m


def bus_stop_sign():
    m = Mesh()
    m.cylinder_y((0, 0, 0), 0.05, 2.6, (0.5, 0.5, 0.5), sides=8)
    m.box((0, 2.6, 0), (0.7, 0.7, 0.05), WHITE)
    m.box((0, 2.6, 0.03), (0.5, 0.5, 0.02), (1.6, 1.6, 1.6))
    return m


def passenger():
    """A person of 1.75: legs, a coat (the material's colour) and a head."""
    m = Mesh()
    for x in (-0.11, 0.11):
        m.box((x, 0.42, 0), (0.16, 0.84, 0.2), (0.2, 0.2, 0.25))
    m.box((0, 1.15, 0), (0.5, 0.65, 0.28), WHITE)
    m.box((0, 1.6, 0), (0.24, 0.26, 0.24), (3.2, 2.6, 2.2))
    return m


def start_marker():
    """A ring of light on the road where a route starts."""
    m = Mesh()
    m.cylinder_y((0, 0, 0), 3.0, 0.12, WHITE, sides=24)
    return m


def stop_marker():
    """A diamond that floats over a stop's zone."""
    m = Mesh()
    m.box((0, 0, 0), (0.9, 0.9, 0.9), WHITE)
    m.cylinder_y((0, -1.2, 0), 0.12, 0.8, WHITE, sides=8)
    return m


def stop_area():
    """The zone on the road, a unit square (its object is scaled to the zone)."""
    m = Mesh()
    m.flat([(-0.5, -0.5), (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5)], 0.05, WHITE)
    return m


def arrow():
    """Points along +Z from the camera toward the next stop."""
    m = Mesh()
    m.flat([(-0.18, -0.6), (-0.18, 0.2), (0.18, 0.2), (0.18, -0.6)], 0, WHITE)
    m.flat([(-0.5, 0.2), (0, 0.9), (0.5, 0.2)], 0, WHITE)
    m.flat([(-0.18, -0.6), (-0.18, 0.2), (0.18, 0.2), (0.18, -0.6)], -0.06, (0.7, 0.55, 0.05))
    return m


def turntable():
    """The garage's turning platform: a disc whose top is at the height the bus stands on, with
    a lighter rim."""
    m = Mesh()
    m.cylinder_y((0, -0.2, 0), 7.5, 0.3, WHITE, sides=48)
    m.cylinder_y((0, -0.22, 0), 7.7, 0.26, (1.6, 1.6, 1.6), sides=48)
    return m


UNIFORM = (0.15, 0.25, 0.5)
SKIN = (0.85, 0.65, 0.5)
TROUSERS = (0.12, 0.12, 0.16)


def driver():
    """The seated driver without his arms, from the seat (the origin) up: legs reaching for the
    pedals, the body and the head. The shoulders are at (+-0.25, 0.55, 0)."""
    m = Mesh()
    m.box((0, 0.3, 0), (0.46, 0.6, 0.26), UNIFORM)
    m.box((0, 0.74, 0.02), (0.12, 0.1, 0.12), SKIN)
    m.box((0, 0.9, 0.02), (0.22, 0.26, 0.24), SKIN, top=(0.2, 0.14, 0.08))
    for x in (-0.11, 0.11):
        m.box((x, 0, 0.25), (0.17, 0.16, 0.5), TROUSERS)
        m.box((x, -0.3, 0.5), (0.15, 0.6, 0.14), TROUSERS)
    return m


def driver_upper_arm():
    """A bone along +Z from the shoulder, 0.3 long."""
    m = Mesh()
    m.box((0, 0, 0.15), (0.1, 0.1, 0.32), UNIFORM)
    return m


def driver_forearm():
    """A bone along +Z from the elbow, 0.3 long, ending in the hand."""
    m = Mesh()
    m.box((0, 0, 0.12), (0.09, 0.09, 0.26), UNIFORM)
    m.box((0, 0, 0.28), (0.08, 0.1, 0.1), SKIN)
    return m


def steering_wheel():
    """A ring of radius 0.2 in the XY plane round its column (+Z), with a spoke across."""
    m = Mesh()
    sides = 16
    for k in range(sides):
        a = 2 * math.pi * (k + 0.5) / sides
        m.box((0.2 * math.cos(a), 0.2 * math.sin(a), 0), (0.05, 0.05, 0.04), RUBBER)
    m.box((0, 0, 0.01), (0.36, 0.05, 0.03), (0.3, 0.3, 0.32))
    m.box((0, -0.1, 0.01), (0.05, 0.2, 0.03), (0.3, 0.3, 0.32))
    m.box((0, 0, 0.25), (0.06, 0.06, 0.5), (0.3, 0.3, 0.32))
    return m


def street_mesh_name(city_name):
    return "streets_" + city_name.lower().replace(" ", "_")


def ground_mesh_name(city_name):
    return "ground_" + city_name.lower().replace(" ", "_")


def pavement_mesh_name(city_name):
    return "pavements_" + city_name.lower().replace(" ", "_")


def write_meshes(cities):
    for name, model in BUS_MODELS.items():
        write_gltf(name, bus_body(model))
    for name, make in (("bus_door", bus_door), ("bus_wheel", bus_wheel), ("building", building),
                       ("plane", plane), ("bus_shelter", bus_shelter),
                       ("bus_stop_sign", bus_stop_sign), ("passenger", passenger),
                       ("start_marker", start_marker), ("selector_marker", start_marker),
                       ("stop_marker", stop_marker), ("stop_area", stop_area), ("arrow", arrow),
                       ("turntable", turntable), ("driver", driver),
                       ("driver_upper_arm", driver_upper_arm), ("driver_forearm", driver_forearm),
                       ("steering_wheel", steering_wheel)) + tuple(KIT_MESHES):
        write_gltf(name, make())
    for name, city in cities.items():
        write_gltf(street_mesh_name(name), streets(city.grid, city.settings["asphalt"]))
        write_gltf(pavement_mesh_name(name), pavements(city.grid))
        write_gltf(ground_mesh_name(name), city_ground(city.grid))
