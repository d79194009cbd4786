"""The bus templates: body, doors, wheels, paints and textures of each bus model."""

from .nodes import comp, material, node
from .rounding import r3

BUSSES = ["bus_modern", "bus_london", "bus_school", "bus_yeni_city2", "bus_direksiyonlu"]

# The model of each bus, by template name. All are close to the 12 m, 10 t bus that is known to
# drive and stop well: the others differ in size, mass and power as their kinds do. A special
# bus is the daily reward's: the garage shows it but never sells it.
BUS_MODELS = {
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
                             textures=["bus_direksiyonlu_carbon", "bus_direksiyonlu_flame"],
                             special=True),
}

REFERENCE_MASS = 10000.0
# Coasting: engine braking on each driven wheel of the reference bus (newton-metres) and the
# tyres' rolling resistance (a share of the load). Together they stop a bus let go at 40 km/h
# within about 55 m, as a real one slows.
ENGINE_BRAKE = 2400
ROLLING_RESISTANCE = 0.012


def bus_template(name, model):
    load = model["mass"] / REFERENCE_MASS   # springs, dampers and brakes carry the mass alike
    half_track = 1.05
    wheel_y = 0.95
    wheel = comp("WheelCollider", radius=0.5, suspensionDistance=0.35,
                 suspensionSpring=r3(250000 * load), suspensionDamper=r3(25000 * load),
                 forceHeight=0.6, rollingResistance=ROLLING_RESISTANCE,
                 sidewaysExtremumSlip=1, sidewaysExtremumValue=1,
                 sidewaysAsymptoteSlip=2, sidewaysAsymptoteValue=0.8, sidewaysStiffness=1)
    wheels = []
    for label, x, z in (("WheelFL", -half_track, model["front"]),
                        ("WheelFR", half_track, model["front"]),
                        ("WheelRL", -half_track, model["rear"]),
                        ("WheelRR", half_track, model["rear"])):
        wheels.append(node(label, [dict(wheel), comp("MeshRenderer", mesh="bus_wheel",
                                                     materials=[name + "/Parts/Tyre"])],
                           position=[x, wheel_y, z]))
    first_paint = name + "/Paints/" + model["colors"][0][0]
    half_width = model["body"][0] / 2
    doors = []
    labels = {1: ["FrontDoor"], 2: ["FrontDoor", "RearDoor"],
              3: ["FrontDoor", "MiddleDoor", "RearDoor"]}[len(model["doors"])]
    for label, z in zip(labels, model["doors"]):
        doors.append(node(label, [comp("MeshRenderer", mesh="bus_door", materials=[first_paint])],
                          position=[r3(half_width + 0.02), 1.55, z]))
    cab = _cab(name, model)
    paints = [material(c, rgb) for c, rgb in model["colors"]]
    textures = [material(t.split("_")[-1].capitalize(), [1, 1, 1], t)
                for t in model["textures"]]
    return {"object": node(name, [
        comp("RigidBody", mass=model["mass"], centerOfMass=[0, model["com_y"], 0]),
        comp("VehicleController", enabled=False,
             steeredWheels=[name + "/WheelFL", name + "/WheelFR"],
             drivenWheels=[name + "/WheelRL", name + "/WheelRR"],
             maxSteerAngle=model.get("steer", 35), engineTorque=model["torque"],
             topSpeed=model["top"],
             maxBrakeTorque=r3(6000 * load), handbrakeTorque=r3(8000 * load),
             engineBrakeTorque=r3(ENGINE_BRAKE * load)),
        comp("MaterialLoader", busBody=name + "/Body",
             busDoors=[name + "/" + d["name"] for d in doors],
             colors=[name + "/Paints/" + c for c, _ in model["colors"]],
             textures=[name + "/Textures/" + t["name"] for t in textures]),
    ] + ([comp("CarIsSpecial")] if model.get("special") else []), [
        node("Body", [comp("BoxCollider", size=model["body"]),
                      comp("MeshRenderer", mesh=name, materials=[first_paint])],
             tag="Player", position=[0, model["body_y"], 0]),
    ] + doors + wheels + cab + [
        node("Paints", children=paints),
        node("Textures", children=textures),
        node("Parts", children=[material("Tyre", [0.08, 0.08, 0.08]),
                                material("Cab", [1, 1, 1])]),
        node("EngineSound", [comp("AudioSource", clip="engine", loop=True, volume=0.5),
                             comp("EngineSound")], position=[0, 1, model["front"]]),
        node("Headlight", [comp("Headlight")], position=[0, 1.2, 6.5]),
    ], tag="Player")}


def _cab(name, model):
    """The driver on his seat at the front left, his hands held on the steering wheel by the
    inverse kinematics; the wheel turns with the front wheels."""
    seat_z = r3(model["body"][2] / 2 - 1.5)
    seat_y = r3(model["body_y"] - model["body"][1] / 2 + 1.0)
    cab = name + "/Parts/Cab"

    def part(label, mesh, children=None, **keys):
        return node(label, [comp("MeshRenderer", mesh=mesh, materials=[cab])], children, **keys)

    def arm(side, x):
        # Hanging at rest, the elbow a little forward: the way the elbow bends on the wheel.
        return part(side + "UpperArm", "driver_upper_arm", [
            part(side + "Forearm", "driver_forearm", position=[0, 0, 0.3], rotation=[-60, 0, 0]),
        ], position=[x, 0.55, 0], rotation=[80, 0, 0])

    wheel = name + "/SteeringWheel/"
    driver = node("Driver", [
        comp("MeshRenderer", mesh="driver", materials=[cab]),
        comp("Animator"),
        comp("Ik", ikActive=True, rightHandObj=wheel + "RightGrip", lefHandObj=wheel + "LeftGrip"),
        comp("IkArm", leftHand=True, upperArm=name + "/Driver/LeftUpperArm",
             forearm=name + "/Driver/LeftUpperArm/LeftForearm"),
        comp("IkArm", leftHand=False, upperArm=name + "/Driver/RightUpperArm",
             forearm=name + "/Driver/RightUpperArm/RightForearm"),
    ], [arm("Left", -0.25), arm("Right", 0.25)], position=[-0.65, seat_y, seat_z])
    steering = part("SteeringWheel", "steering_wheel", [
        node("LeftGrip", position=[-0.2, 0, 0]),
        node("RightGrip", position=[0.2, 0, 0]),
    ], position=[-0.65, r3(seat_y + 0.45), r3(seat_z + 0.4)], rotation=[35, 0, 0])
    steering["components"].append(comp("SteeringWheel", ratio=2.5))
    return [driver, steering]
