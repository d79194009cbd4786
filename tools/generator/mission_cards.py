"""The mission menu's cards: each mission's number, its stops, time limit and gold, and, while
it is locked, a strip with its lock that says which win opens it. The whole card is one button
(its pictures pass a press to it), bound to the level opener, which opens only an open
mission."""

from .nodes import button, comp, layout, node, text

DARK = (0.1, 0.1, 0.1, 1)
GOLD = (0.75, 0.55, 0.0, 1)


def _clock(seconds):
    return "%d:%02d" % (seconds // 60, seconds % 60)


def mission_card(number, rect, card):
    # The lock's strip is named "Image": the mission menu shows it while the mission is locked.
    lock = [
        node("Lock", [layout((0.02, 0.1), (0.24, 0.9)), comp("Image", sprite="lock", preserveAspect=True)]),
        text("Opens", "WIN MISSION %d" % (number - 1), ((0.22, 0), (1, 1)), 15),
    ] if number > 1 else []
    return button(str(number), None, rect, "Canvas", "LevelEngine", "OpenLevel", number,
                  children=[
                      text("Label", str(number), ((0, 0.72), (1, 0.96)), 34, DARK),
                      text("Stops", "%d STOPS" % card["stops"], ((0, 0.56), (1, 0.71)), 18, DARK),
                      text("Time", _clock(card["time"]), ((0, 0.43), (1, 0.56)), 18, DARK),
                      text("Gold", "%d$" % card["gain"], ((0, 0.29), (1, 0.43)), 20, GOLD),
                      node("Image", [layout((0.04, 0.04), (0.96, 0.27)),
                                     comp("Image", color=[0.12, 0.14, 0.2, 0.92])], lock),
                  ])
