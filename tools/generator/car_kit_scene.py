"""The car kit's demo scene, "CarKit Demo": a loop of road on open ground with ramps and
crates; the kit's player car, in a desktop variant (keyboard axes) and a phone variant
(touches and tilt) chosen by the scene's `DemoCarChoice`, with skid marks under its wheels; two
computer-driven cars going round the loop's waypoints, slowed by two brake zones before its
bends; the chase camera and the orbit camera (C switches); a MENU button (and Esc) back to the
menu. Nothing of the bus game refers to it. Also the templates of the collision and skid
sounds, and the kit's meshes."""

import math

from .gltf import Mesh
from .nodes import binding, bound_button, comp, layout, material, node
from .options_panel import dil
from .rounding import r3

SCENE = "CarKit Demo"

# The loop's corners, in order round it; the road runs between them.
LOOP = [(45, -50), (45, 50), (25, 75), (-25, 75), (-45, 50), (-45, -50), (-25, -75), (25, -75)]
ROAD_WIDTH = 12

LIGHT = dict(sunDirection=[-0.4, -1, 0.3], sunColor=[1, 0.96, 0.88],
             ambientColor=[0.45, 0.48, 0.55], skyColor=[0.55, 0.72, 0.92],
             fogColor=[0.7, 0.78, 0.88], fogDensity=0.002)

# The car: its wheels' places and size, and how it sits on them.
WHEEL_RADIUS = 0.35
WHEELS = [("WheelFL", -0.8, 1.25, 0), ("WheelFR", 0.8, 1.25, 0),
          ("WheelRL", -0.8, -1.2, 2), ("WheelRR", 0.8, -1.2, 2)]  # name, x, z, role
GEARS = [30, 60, 90, 120, 150, 200]


def _wheel(car, label, x, z, role, phone):
    script = comp("WheelScriptAndroid" if phone else "WheelScriptPC", typeOfWheel=role,
                  handBreakable=True, invertSteer=False,
                  wheelTransform="%s/%s/Model" % (car, label))
    return node(label, [
        _wheel_collider(),
        script,
        comp("SkiddingScript", skidSound="skid_sound", skidSmoke="%s/%s/Smoke" % (car, label),
             markWidth=0.13, startSkid=True, skidMaterial="Materials/Skid"),
    ], [node("Model", [comp("MeshRenderer", mesh="carkit_wheel",
                                materials=["Materials/Tyre"])]),
        node("Smoke", [comp("MeshRenderer", mesh="carkit_smoke", materials=["Materials/Smoke"])]),
        ], position=[x, 0, z])


def _wheel_collider():
    return comp("WheelCollider", radius=WHEEL_RADIUS, suspensionDistance=0.2,
                suspensionSpring=3000, suspensionDamper=300, mass=1, forceHeight=0.1,
                sidewaysExtremumSlip=0.5, sidewaysExtremumValue=1.2, sidewaysAsymptoteSlip=2.5,
                sidewaysAsymptoteValue=0.9, forwardExtremumValue=1.2, forwardAsymptoteValue=1.0)


def player_car(name, phone, position, yaw, active):
    lights = "%s/BackLight" % name
    return node(name, [
        comp("RigidBody", mass=60, centerOfMass=[0, -0.1, 0]),
        comp("BoxCollider", size=[1.7, 0.55, 3.8], center=[0, 0.4, 0]),
        comp("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.5),
        comp("CarControleScript", centerOfMass=[0, -0.1, 0], dataWheel=name + "/WheelFL",
             decellarationSpeed=8, backLightObject=lights,
             idleLightMaterial="Materials/LightIdle", brakeLightMaterial="Materials/LightBrake",
             reverseLightMaterial="Materials/LightReverse", speedOMeterDial="speedometer_dial",
             speedOMeterPointer="speedometer_pointer", gearRatio=GEARS,
             collisionSound="collision_sound"),
        comp("CarControleNitro", thisPC=not phone, maxTorque=60, maxNitroAccelaration=150,
             particleEffectLeft=name + "/ExhaustLeft", particleEffectRight=name + "/ExhaustRight",
             initTouchPos=[640, 600]),
        comp("TochScript", buttonBrake=[20, 560, 160, 140], buttonNitro=[200, 560, 160, 140]),
        comp("LapTimer"),
    ], [
        node("Body", [comp("MeshRenderer", mesh="carkit_car", materials=["Materials/Paint"])]),
        node("BackLight", [comp("MeshRenderer", mesh="carkit_back_light",
                                materials=["Materials/LightIdle"])], position=[0, 0.45, -1.92]),
        node("ExhaustLeft", [comp("MeshRenderer", mesh="carkit_flare",
                                  materials=["Materials/Flare"])], position=[-0.45, 0.2, -2.0]),
        node("ExhaustRight", [comp("MeshRenderer", mesh="carkit_flare",
                                   materials=["Materials/Flare"])], position=[0.45, 0.2, -2.0]),
    ] + [_wheel(name, *w, phone) for w in WHEELS],
        tag="Player", active=active, position=position, rotation=[0, yaw, 0])


# The computer-driven cars: where each starts on the loop and the waypoint it heads for first.
AI_CARS = [("AICar1", (-45, 20), 180, 5, [0.15, 0.35, 0.85]),
           ("AICar2", (45, -12), 0, 1, [0.95, 0.75, 0.1])]
# The brake zones on the two long straights, before the bends at their ends.
BRAKE_ZONES = [("BrakeZone1", (45, 24)), ("BrakeZone2", (-45, -24))]


def _path():
    """The waypoints: the group itself is the first, at the loop's first corner, and its
    children the rest, in order round the loop."""
    first = LOOP[0]
    return node("Path", [comp("AIPath", path=["Path"] + ["Path/W%d" % i for i in range(1, 8)])],
                [node("W%d" % i, position=[LOOP[i][0] - first[0], 0, LOOP[i][1] - first[1]])
                 for i in range(1, len(LOOP))],
                position=[first[0], 0.5, first[1]])


def ai_car(name, place, yaw, first_waypoint, paint):
    wheels, models = [], []
    for label, x, z, role in WHEELS:
        wheels.append(node(label, [_wheel_collider()], position=[x, 0, z]))
        models.append(node(label + "Model", [
            comp("MeshRenderer", mesh="carkit_wheel", materials=["Materials/Tyre"]),
            comp("AIWheelCoillider", myWheelCollider="%s/%s" % (name, label)),
        ], position=[x, 0, z]))
    return node(name, [
        comp("RigidBody", mass=60, centerOfMass=[0, -0.1, 0]),
        comp("BoxCollider", size=[1.7, 0.55, 3.8], center=[0, 0.4, 0]),
        comp("AudioSource", clip="engine", loop=True, playOnAwake=True, volume=0.3),
        comp("AICarScript", centerOfMass=[0, -0.1, 0], pathGroup="Path", maxSteer=15,
             wheelFL=name + "/WheelFL", wheelFR=name + "/WheelFR", wheelRL=name + "/WheelRL",
             wheelRR=name + "/WheelRR", currentPathObj=first_waypoint, distFromPath=20,
             maxTorque=15, topSpeed=50, decellarationSpeed=10,
             breakingMesh=name + "/BrakeLight", idleBreakLight="Materials/LightIdle",
             activeBreakLight="Materials/LightBrake", isControll=True, gearRatio=GEARS),
        comp("AICarDetector"),
    ], [
        node("Body", [comp("MeshRenderer", mesh="carkit_car", materials=[name + "/Paint"])]),
        node("Paint", [comp("Material", color=paint)]),
        node("BrakeLight", [comp("MeshRenderer", mesh="carkit_back_light",
                                 materials=["Materials/LightIdle"])], position=[0, 0.45, -1.92]),
    ] + wheels + models, tag="AI", position=[place[0], 0.6, place[1]], rotation=[0, yaw, 0])


def _brake_zone(name, place):
    # The zone brakes against the car's drive, which it leaves on; braking harder than the rear
    # tyres grip would lock them, and a locked wheel reads no speed. So the zone is long.
    return node(name, [comp("BoxCollider", isTrigger=True, size=[ROAD_WIDTH, 4, 48]),
                       comp("AIBrakeSector", maxBreakTorque=35, minCarSpeed=30)],
                position=[place[0], 1, place[1]])


def _ramp(name, x, z, yaw):
    """A wedge of road 10 long rising to 1.7 at its far end, its near edge on the ground."""
    pitch = 10
    cy = r3(5 * math.sin(math.radians(pitch)) - 0.5 * math.cos(math.radians(pitch)))
    return node(name, [comp("BoxCollider"), comp("MeshRenderer", mesh="carkit_box",
                                                 materials=["Materials/Ramp"])],
                position=[x, cy, z], rotation=[-pitch, yaw, 0], scale=[6, 1, 10])


def _crate(name, x, z, size, loose):
    comps = [comp("BoxCollider"), comp("MeshRenderer", mesh="carkit_box",
                                       materials=["Materials/Crate"])]
    if loose:
        comps.insert(0, comp("RigidBody", mass=8))
    return node(name, comps, position=[x, r3(size / 2), z], scale=[size, size, size])


def car_kit_scene():
    objects = [
        node("Materials", children=[
            material("Ground", [0.42, 0.55, 0.36]),
            material("Road", [1, 1, 1]),
            material("Ramp", [0.75, 0.6, 0.35]),
            material("Crate", [0.7, 0.5, 0.25]),
            material("Paint", [0.85, 0.12, 0.1]),
            material("Tyre", [1, 1, 1]),
            material("LightIdle", [0.35, 0.05, 0.05]),
            material("LightBrake", [2.5, 0.2, 0.15]),
            material("LightReverse", [2.2, 2.2, 2.2]),
            material("Flare", [2.5, 1.6, 0.4]),
            material("Skid", [0.05, 0.05, 0.05, 0.75]),
            material("Smoke", [0.6, 0.6, 0.6, 0.35]),
        ]),
        node("Light", [comp("Lighting", **LIGHT)]),
        node("Ground", [comp("PlaneCollider"), comp("MeshRenderer", mesh="plane",
                                                    materials=["Materials/Ground"])]),
        node("Track", [comp("MeshRenderer", mesh="carkit_track", materials=["Materials/Road"])]),
        node("Ramps", children=[_ramp("Ramp1", 0, -25, 0), _ramp("Ramp2", 0, 25, 180)]),
        node("Obstacles", children=[
            _crate("Crate1", -18, 0, 1.5, False), _crate("Crate2", 18, 8, 1.5, False),
            _crate("Crate3", 15, -40, 1, True), _crate("Crate4", 16.2, -40, 1, True),
            _crate("Crate5", 15.6, -40.2, 1, True),
        ]),
        player_car("PlayerCar", False, [45, 0.6, -30], 0, True),
        player_car("PhoneCar", True, [45, 0.6, -30], 0, False),
        _path(),
    ] + [ai_car(*c) for c in AI_CARS] + [
        node("BrakeZones", children=[_brake_zone(*z) for z in BRAKE_ZONES]),
        node("Camera", [
            comp("Camera", fieldOfView=60, farClip=600),
            comp("CarCameraScript", car="PlayerCar", distance=6.4, height=1.4),
        ], position=[45, 2, -36.4]),
        node("OrbitCamera", [
            comp("Camera", fieldOfView=60, farClip=600),
            comp("MouseOrbit_2", target="PlayerCar", distance=10),
        ], active=False, position=[45, 4, -40], rotation=[20, 0, 0]),
        node("Setup", [
            comp("DemoCarChoice", phone=False, desktopCar="PlayerCar", phoneCar="PhoneCar",
                 chaseCamera="Camera", orbitCamera="OrbitCamera"),
            comp("DemoCameraSwitch", cameras=["Camera", "OrbitCamera"]),
        ]),
        # The way back to the menu, which the about panel's button left: top right, clear of
        # the read-outs, the brake and the top banner.
        node("Canvas", [comp("Canvas"), comp("SceneLoader", scene="0-Menu")], [
            bound_button("Menu", "MENU", ((0.86, 0.9), (0.98, 0.98)),
                         [binding("Canvas", "SceneLoader", "Load")]),
        ]),
        node("BackKey", [comp("BackKey", buttons=["Canvas/Menu"])]),
        dil(),
    ]
    return {"objects": objects}


def collision_sound_template():
    """A short knock where the car touches something; it removes itself once heard."""
    return {"object": node("collision_sound", [
        comp("AudioSource", clip="crash", playOnAwake=True, volume=0.7),
        comp("DestroyTimerScript", destroyAfter=1),
    ])}


def skid_sound_template():
    """A short squeal where a wheel skids, heard for 0.3 s; the wheel plays it again at its
    next contact once it has finished."""
    return {"object": node("skid_sound", [
        comp("AudioSource", clip="skid", clipLength=0.3, playOnAwake=True, volume=0.25),
    ])}


# ---- meshes ---------------------------------------------------------------------------------

WHITE = (1, 1, 1)
GLASS = (0.12, 0.16, 0.2)


def car_body():
    """A small sports car along +Z, its floor just above the wheels' places: the white paint
    tints the body; glass and bumpers keep their colours."""
    m = Mesh()
    m.box((0, 0.35, 0), (1.7, 0.45, 3.8), WHITE)
    m.box((0, 0.78, -0.25), (1.45, 0.42, 1.9), WHITE, top=WHITE)
    m.box((0, 0.78, 0.72), (1.35, 0.36, 0.06), GLASS)
    m.box((0, 0.78, -1.21), (1.35, 0.34, 0.06), GLASS)
    for x in (-0.73, 0.73):
        m.box((x, 0.8, -0.25), (0.02, 0.3, 1.6), GLASS)
    m.box((0, 0.2, 1.92), (1.72, 0.18, 0.08), (0.1, 0.1, 0.1))
    m.box((0, 0.2, -1.92), (1.72, 0.18, 0.08), (0.1, 0.1, 0.1))
    for x in (-0.6, 0.6):
        m.box((x, 0.45, 1.91), (0.35, 0.1, 0.04), (1.6, 1.6, 1.4))
    return m


def car_wheel():
    m = Mesh()
    m.cylinder_x((0, 0, 0), WHEEL_RADIUS, 0.26, (0.1, 0.1, 0.1), cap=(0.75, 0.75, 0.78))
    return m


def back_light():
    m = Mesh()
    m.box((0, 0, 0), (1.4, 0.12, 0.05), WHITE)
    return m


def flare():
    """The exhaust's flame, pointing back."""
    m = Mesh()
    m.box((0, 0, -0.25), (0.18, 0.18, 0.5), WHITE)
    m.box((0, 0, -0.6), (0.1, 0.1, 0.3), WHITE)
    return m


def smoke():
    """A faint puff lying on the ground under a wheel."""
    m = Mesh()
    pts = [(0.35 * math.cos(2 * math.pi * k / 12), 0.35 * math.sin(2 * math.pi * k / 12))
           for k in range(12)]
    m.flat(pts, 0.0, WHITE)
    return m


def unit_box():
    m = Mesh()
    m.box((0, 0, 0), (1, 1, 1), WHITE, top=(0.9, 0.9, 0.9))
    return m


def track():
    """The road round the loop: a strip between each pair of corners, overlapping at the
    corners, with a white edge line on both sides."""
    m = Mesh()
    asphalt, line = (0.3, 0.3, 0.32), (0.95, 0.95, 0.9)
    h = ROAD_WIDTH / 2
    for i, (ax, az) in enumerate(LOOP):
        bx, bz = LOOP[(i + 1) % len(LOOP)]
        dx, dz = bx - ax, bz - az
        length = math.hypot(dx, dz)
        ux, uz = dx / length, dz / length
        rx, rz = uz, -ux
        ext = h
        y = 0.01 + 0.002 * (i % 2)

        def corner(along, across):
            return (ax + ux * along + rx * across, az + uz * along + rz * across)

        def strip(a0, a1, c0, c1, color, y):
            pts = [corner(a0, c0), corner(a0, c1), corner(a1, c1), corner(a1, c0)]
            m.quad(*[(x, y, z) for x, z in pts], (0, 1, 0), color)

        strip(-ext, length + ext, -h, h, asphalt, y)
        for side in (-1, 1):
            strip(0, length, side * (h - 0.5), side * (h - 0.3), line, y + 0.004)
    return m


KIT_MESHES = [("carkit_car", car_body), ("carkit_wheel", car_wheel),
              ("carkit_back_light", back_light), ("carkit_flare", flare),
              ("carkit_box", unit_box), ("carkit_track", track), ("carkit_smoke", smoke)]
