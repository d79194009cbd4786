"""The start-up scene: the first scene loaded, which opens the menu."""

from .nodes import comp, node


def startup_scene():
    return {"objects": [
        node("Main Camera", [comp("Camera")], tag="MainCamera", position=[0, 1, -10]),
        node("Loader", [comp("LOADING", Ads="Ads")]),
        node("Ads", active=False),
        node("Analytics", [comp("Analytics")]),
    ]}
