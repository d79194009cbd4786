"""The menu scene."""

from .nodes import comp, loading_panel, node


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
