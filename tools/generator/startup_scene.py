"""The start-up scene: the first scene loaded, which opens the menu."""

from .ad_screens import ads_object
from .nodes import comp, node
from .options_panel import dil


def startup_scene():
    return {"objects": [
        node("Main Camera", [comp("Camera")], tag="MainCamera", position=[0, 1, -10]),
        node("Loader", [comp("LOADING", Ads="Ads")]),
        ads_object(),
        node("Analytics", [comp("Analytics")]),
        dil(),
    ]}
