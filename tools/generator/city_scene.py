"""The scene of a city: its streets, buildings and stops, the camera rig, the interface and
the level selector with one set-up per mission or free map played there."""

from .meshes import ground_mesh_name, pavement_mesh_name, street_mesh_name
from .confirm_dialog import confirm_dialog
from .nodes import (binding, bound_button, button, click_sound, comp, layout, loading_panel,
                    material, node, panel_image, text, video_sign)
from .options_panel import dil, options_panel
from .rounding import r3
from .stop_template import STOP_FROM_LANE
from .streets import (LANE_OFFSET, PAVEMENT_ROLLING_RESISTANCE, ROAD_WIDTH, pavement_boxes,
                      right_of)


def city_scene(city):
    g = city.grid
    settings = city.settings
    objects = []
    objects.append(node("Materials", children=[
        material("Ground", settings["ground"]),
        material("Asphalt", [1, 1, 1]),
        material("Facade", settings["facade"]),
        material("StartMarker", [0.2, 0.6, 1, 0.5]),
        material("Arrow", [1, 0.8, 0.1]),
    ]))
    objects.append(node("Light", [comp("Lighting", **settings["light"])]))
    objects.append(node("Ground", [comp("PlaneCollider"),
                                   comp("MeshRenderer", mesh=ground_mesh_name(city.name),
                                        materials=["Materials/Ground"])]))
    objects.append(node("Streets", [
        comp("StreetGrid", origin=[r3(g.ox), 0, r3(g.oz)], blockSize=g.block,
             columns=g.columns, rows=g.rows, roadWidth=ROAD_WIDTH, laneOffset=LANE_OFFSET),
        # The streets' mesh carries the city's asphalt colour, so that its markings stay white.
        comp("MeshRenderer", mesh=street_mesh_name(city.name), materials=["Materials/Asphalt"]),
    ]))
    # The kerbs are low steps the wheels climb.
    pavements = pavement_boxes(g)
    objects.append(node("Pavements", [
        comp("BoxSetCollider", centers=[[r3(v) for v in c] for c, _ in pavements],
             sizes=[[r3(v) for v in s] for _, s in pavements],
             rollingResistance=PAVEMENT_ROLLING_RESISTANCE),
        comp("MeshRenderer", mesh=pavement_mesh_name(city.name), materials=["Materials/Asphalt"]),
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
        comp("Camera", fieldOfView=60, farClip=settings["far"]),
        comp("LensDirt", texture="lens_dirt", intensity=settings["dirt"]),
        comp("VehicleCamera", distance=11, height=4.2, maxLagAngle=10),
        comp("CameraViews", dashboard="Dashboard"),
    ], [
        node("arrow", [comp("MeshRenderer", mesh="arrow", materials=["Materials/Arrow"])],
             tag="Arrow", position=[0, -1.0, 4]),
    ], position=[0, 6, -14]))
    objects.append(node("FreeCamera", [
        comp("Camera", fieldOfView=60, farClip=settings["far"]),
        comp("VehicleCamera", distance=11, height=4.2, maxLagAngle=10),
        comp("CameraViews", dashboard="Dashboard"),
    ], active=False, position=[0, 6, -14]))
    # Under every interface: shown in the driver's seat only.
    objects.append(node("Dashboard", [comp("Canvas", sortOrder=-1)], [
        node("Top", [layout((0, 0.1), (1, 0.14)), comp("Image", color=[0.2, 0.2, 0.22, 1])]),
        node("Panel", [layout((0, 0), (1, 0.1)), comp("Image", color=[0.1, 0.1, 0.11, 1])]),
    ], active=False))

    objects.append(node("Canvas", [comp("Canvas", sortOrder=1)], [
        button("View", "VIEW", ((0.73, 0.9), (0.85, 0.98)), "Camera", "CameraViews", "Next"),
        bound_button("Pause", "PAUSE", ((0.86, 0.9), (0.98, 0.98)), [
            binding(PAUSE, "ShowHide", "Show"),
            binding(PAUSE, "OptionsMenuController", "Pause"),
        ]),
        node("WinPanel", [layout((0.25, 0.2), (0.75, 0.8)), panel_image()], [
            _shield(),
            text("Title", "MISSION COMPLETE", ((0, 0.8), (1, 0.95)), 36),
            text("GainCaption", "GOLD EARNED", ((0.05, 0.62), (0.55, 0.76)), 26),
            text("Gain", "0", ((0.55, 0.62), (0.9, 0.76)), 32, (1, 0.85, 0.1, 1)),
            _new_level(),
            # The offer plays a video; its note goes with it once it has paid.
            button("DoubleCash", "2x", ((0.35, 0.36), (0.65, 0.46)), "GameMenu",
                   "GameOverMenuController", "DoubleCash", children=[
                       video_sign(),
                       text("Note", "WATCH A VIDEO TO DOUBLE THE GOLD", ((-0.6, -1.1), (1.6, -0.2)),
                            18, (0.85, 0.85, 0.85, 1)),
                   ]),
            button("Again", "AGAIN", ((0.37, 0.08), (0.63, 0.2)), "GameMenu",
                   "GameOverMenuController", "PlayAgain"),
            button("Home", "MENU", ((0.05, 0.08), (0.32, 0.2)), "GameMenu",
                   "GameOverMenuController", "MainMenu"),
        ], active=False),
        node("LosePanel", [layout((0.25, 0.2), (0.75, 0.8)), panel_image()], [
            _shield(),
            text("Title", "TIME IS UP", ((0, 0.8), (1, 0.95)), 36),
            text("GainCaption", "GOLD MISSED", ((0.05, 0.62), (0.55, 0.76)), 26),
            text("Gain", "0", ((0.55, 0.62), (0.9, 0.76)), 32, (1, 0.85, 0.1, 1)),
            button("ExtraTime", "+30 s", ((0.3, 0.36), (0.7, 0.48)), "GameMenu",
                   "LevelRewarded", "give"),
            button("Again", "AGAIN", ((0.52, 0.08), (0.9, 0.2)), "GameMenu",
                   "GameOverMenuController", "PlayAgain"),
            button("Home", "MENU", ((0.1, 0.08), (0.48, 0.2)), "GameMenu",
                   "GameOverMenuController", "MainMenu"),
        ], active=False),
        _horn(),
        _touch_controls(),
        _pause_panel(),
        confirm_dialog("LeaveMission", LEAVE, "LEAVE THE MISSION?", [
            binding(PAUSE, "OptionsMenuController", "Resume"),
            binding("GameMenu", "GameOverMenuController", "MainMenu"),
        ], note="Your progress in this mission is lost."),
        loading_panel("Canvas"),
    ]))
    # Esc answers the question first, then closes the pause panel, else opens it; under a win
    # or lose panel (whose shield covers the pause button) and while loading it does nothing.
    objects.append(node("BackKey", [comp("BackKey", buttons=[
        LEAVE + "/Dialog/No", PAUSE + "/Resume", "Canvas/Pause"])]))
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
            # The counter, the read-out and the map follow one route, so each set-up brings
            # its own, shown with it.
            # The countdown sits below the top banner, on a dark plate so it reads over the sky.
            node("Hud", [comp("Canvas", sortOrder=0)], [
                node("CounterPlate", [layout((0.445, 0.8), (0.555, 0.89)),
                                      comp("Image", color=[0, 0, 0, 0.45])]),
                # The limit from the start, as the counter's first update a second in shows it.
                text("Counter", "%d:%d" % divmod(int(s["time"]), 60), ((0.42, 0.8), (0.58, 0.89)),
                     34,
                     extra=[comp("BackDownCounterScript", startPoint=base + "/StartPoint")]),
            ] + _readout(base) + [_map(base)]),
        ], active=False))
    objects.append(_free_mode_hud())
    objects.append(node("Selector", [
        comp("LevelSelector", camera1="FreeCamera",
             spawnPoint=["SpawnPoints/Spawn%d" % (i + 1) for i in range(len(city.spawns))],
             freeModeHud="FreeModeHud"),
        comp("MeshRenderer", mesh="selector_marker", materials=["Materials/StartMarker"]),
    ], setups))
    objects.append(dil())
    objects.append(click_sound())
    return {"objects": objects}


PAUSE = "Canvas/PausePanel"
LEAVE = "Canvas/LeaveMission"

# The cues at a stop, each a text of its own for the language table: (name, text, colour).
# PULL FORWARD, BACK UP and STOP IN THE LANE say where the stop's box lies from a bus that has
# all but stopped short of it, since the bus itself hides the zone on the road from the chase
# views; TURN BACK tells a bus facing away from its way to turn round.
CUES = [("SlowDown", "SLOW DOWN", (1, 0.6, 0.15, 1)), ("TurnTheBus", "TURN THE BUS", (1, 0.6, 0.15, 1)),
        ("Hold", "HOLD", (0.35, 1, 0.45, 1)), ("Boarding", "BOARDING", (0.35, 1, 0.45, 1)),
        ("PullForward", "PULL FORWARD", (1, 1, 1, 1)), ("BackUp", "BACK UP", (1, 1, 1, 1)),
        ("InLane", "STOP IN THE LANE", (1, 1, 1, 1)), ("TurnBack", "TURN BACK", (1, 0.6, 0.15, 1))]


READOUT_PANEL = [0, 0, 0, 0.45]
LABEL_COLOUR = (0.85, 0.9, 1, 1)


def _speedometer(rect, extra=None):
    return node("Speedometer", [layout(*rect)] + (extra or []), [
        text("Speed", "", ((0.04, 0.0), (0.5, 1)), 30),
        text("SpeedLabel", "KM/H", ((0.5, 0.0), (0.96, 1)), 22, LABEL_COLOUR),
    ])


def _free_mode_hud():
    """Free mode has no route, so no set-up's read-out: its own shows the speed alone, at the
    top left where a mission's read-out begins, on a plate of its own. The level selector
    shows it in free mode."""
    hud = "FreeModeHud/"
    return node("FreeModeHud", [comp("Canvas", sortOrder=0)], [
        _speedometer(((0.01, 0.89), (0.25, 0.98)), [comp("Image", color=READOUT_PANEL)]),
        node("Readout", [comp("DrivingReadout", selector="Selector",
                              speed=hud + "Speedometer/Speed")]),
    ], active=False)


def _readout(base):
    """The driving read-out: the stop asked for, the distance to it along the roads and the
    speed (top left), and the cue at the stop (middle). The read-out writes
    the numbers; the words beside them are texts of their own, so that the language table
    translates them."""
    hud = base + "/Hud/"
    panel = READOUT_PANEL
    nodes = [
        node("Route", [layout((0.01, 0.72), (0.25, 0.98)), comp("Image", color=panel)], [
            text("StopLabel", "STOP", ((0.04, 0.68), (0.5, 0.98)), 22, LABEL_COLOUR),
            text("Stop", "", ((0.5, 0.68), (0.96, 0.98)), 30),
            text("Distance", "", ((0.04, 0.36), (0.5, 0.66)), 30),
            text("DistanceLabel", "METRES", ((0.5, 0.36), (0.96, 0.66)), 22, LABEL_COLOUR),
        ]),
        _speedometer(((0.01, 0.72), (0.25, 0.81))),
    ]
    for name, words, colour in CUES:
        nodes.append(node(name, [layout((0.3, 0.62), (0.7, 0.73)), comp("Image", color=panel)], [
            text("Label", words, ((0, 0), (1, 1)), 40, colour),
        ], active=False))
    nodes.append(node("Readout", [comp("DrivingReadout", startPoint=base + "/StartPoint",
                                       speed=hud + "Speedometer/Speed", stop=hud + "Route/Stop",
                                       distance=hud + "Route/Distance",
                                       slowDown=hud + "SlowDown", turnTheBus=hud + "TurnTheBus",
                                       hold=hud + "Hold", boarding=hud + "Boarding",
                                       pullForward=hud + "PullForward", backUp=hud + "BackUp",
                                       inLane=hud + "InLane", turnBack=hud + "TurnBack")]))
    return nodes


def _map(base):
    """The small map, top right under the pause button, square in a 16:9 window; it draws the
    streets, the bus, the stop and the way there itself."""
    return node("Map", [layout((0.8, 0.5), (0.98, 0.82)), comp("Image", color=[0, 0, 0, 0.5]),
                        comp("RouteMap", startPoint=base + "/StartPoint")])


def _horn():
    """Held down, the horn sounds; the hint beside it hides itself as the city starts."""
    return node("Horn", [layout((0.02, 0.03), (0.11, 0.19)), comp("Image", sprite="horn"),
                         comp("AudioSource", clip="horn", loop=True, volume=0.8),
                         comp("Korna")], [
        text("Hint", "HOLD TO SOUND THE HORN", ((1.1, 0.3), (4.2, 0.7)), 20,
             extra=[comp("ToolTip", m_disableOnStart=True)]),
    ])


def _touch_controls():
    """Held by a finger or the mouse, the arrows steer and the pedals drive and brake, as the
    keys do; beside the horn at the bottom left, the pedals at the bottom right. Hidden until
    their component finds a touch screen."""
    touch = "Canvas/Touch/"
    return node("Touch", [layout((0, 0), (1, 0.3)),
                          comp("TouchDriving", left=touch + "Left", right=touch + "Right",
                               brake=touch + "Brake", throttle=touch + "Throttle")], [
        node("Left", [layout((0.13, 0.1), (0.22, 0.63)), comp("Image", sprite="steer_left")],
             active=False),
        node("Right", [layout((0.23, 0.1), (0.32, 0.63)), comp("Image", sprite="steer_right")],
             active=False),
        node("Brake", [layout((0.78, 0.1), (0.85, 0.8)), comp("Image", sprite="brake")],
             active=False),
        node("Throttle", [layout((0.87, 0.1), (0.94, 0.93)), comp("Image", sprite="throttle")],
             active=False),
    ])


def _new_level():
    """The mission a win opens, with its caption and NEXT, which plays it: all three lie in the
    win panel's rows but hang on the number's text, which the route controller hides when a
    win opens no mission (the last one)."""
    # The number's rectangle in the panel; its children are placed in panel fractions through it.
    x0, y0, x1, y1 = 0.55, 0.5, 0.9, 0.6

    def inner(left, bottom, right, top):
        w, h = x1 - x0, y1 - y0
        return ((r3((left - x0) / w), r3((bottom - y0) / h)),
                (r3((right - x0) / w), r3((top - y0) / h)))
    return text("NewLevel", "", ((x0, y0), (x1, y1)), 26, children=[
        text("Caption", "MISSION OPENED", inner(0.05, 0.5, 0.55, 0.6), 22),
        button("Next", "NEXT", inner(0.68, 0.08, 0.95, 0.2), "GameMenu",
               "GameOverMenuController", "NextLevel"),
    ])


def _shield():
    """Covers the whole screen under a win or lose panel (whose rectangle is 0.25-0.75 by
    0.2-0.8 of it), so that nothing under the panel, the pause button above all, takes a press
    while the clock is stopped."""
    return node("Shield", [layout((-0.5, -1 / 3), (1.5, 4 / 3)),
                           comp("Image", color=[0, 0, 0, 0])])


def _pause_panel():
    """The options panel as the pause menu: it owns the time scale while shown, and is shown
    only by the pause button, so it never runs under a win or lose panel."""
    resume = [binding(PAUSE, "OptionsMenuController", "Resume"), binding(PAUSE, "ShowHide", "Hide")]
    panel = options_panel("PausePanel", PAUSE, ((0.15, 0.12), (0.85, 0.88)), [
        # The clock runs again before the mission is left or started over, so that the loading
        # and the next scene do not wait on a stopped clock.
        button("Menu", "MENU", ((0.06, 0.03), (0.3, 0.13)), LEAVE, "ShowHide", "Show"),
        bound_button("Restart", "RESTART", ((0.38, 0.03), (0.62, 0.13)), resume + [
            binding("GameMenu", "GameOverMenuController", "PlayAgain"),
        ]),
        bound_button("Resume", "RESUME", ((0.7, 0.03), (0.94, 0.13)), resume),
    ], pause=True)
    panel["components"].append(comp("ShowHide"))
    return panel
