"""The bus-stop templates: a curbside stop with its zone, its passengers and the camera that
shows them boarding."""

from .nodes import comp, material, node
from .rounding import r3

STOP_FROM_LANE = 4.0               # the stop object stands this far right of its lane's centre
ZONE_SIZE = [16.0, 4.0, 6.0]       # along the lane, height, across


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
        # The door chime, which the boarding scene plays as the doors open.
        comp("AudioSource", clip="door_chime"),
    ], [
        # The shelter and the sign are solid: a bus that runs into one stops.
        node("Shelter", [comp("MeshRenderer", mesh="bus_shelter", materials=[mats + "Shelter"]),
                         comp("BoxCollider", size=[4.2, 2.6, 1.6], center=[0, 1.3, 0])],
             position=[0, 0, -0.8]),
        node("Sign", [comp("MeshRenderer", mesh="bus_stop_sign", materials=[mats + "Sign"]),
                      comp("BoxCollider", size=[0.3, 3.0, 0.3], center=[0, 1.5, 0])],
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
        # On the kerb, ahead of the bus and facing back along its door side, so that the
        # passengers are seen walking in.
        node("AnimationCamera", [comp("Camera", fieldOfView=50)], active=False,
             position=[11, 2.6, -0.6], rotation=[8, 288, 0]),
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
