"""A question put before a step that cannot be undone (leaving a mission, quitting the game):
a dialog over a dimmed screen, which also keeps presses from what lies under it, with YES,
which runs the step, and NO, which only puts the question away."""

from .nodes import binding, bound_button, comp, layout, node, panel_image, text

DIM = [0, 0, 0, 0.6]


def confirm_dialog(name, path, question, yes, note=""):
    """The dialog `name` at `path` (a full-screen child of a canvas), hidden until shown; YES
    runs the bindings `yes` after hiding the dialog."""
    hide = binding(path, "ShowHide", "Hide")
    return node(name, [layout((0, 0), (1, 1)), comp("Image", color=DIM), comp("ShowHide")], [
        node("Dialog", [layout((0.3, 0.3), (0.7, 0.7)), panel_image()], [
            text("Question", question, ((0.05, 0.62), (0.95, 0.9)), 32),
            text("Note", note, ((0.05, 0.4), (0.95, 0.6)), 20),
            bound_button("No", "NO", ((0.08, 0.08), (0.44, 0.3)), [hide]),
            bound_button("Yes", "YES", ((0.56, 0.08), (0.92, 0.3)), [hide] + list(yes)),
        ]),
    ], active=False)
