"""The options panel, in the menu and (as the pause panel) in each city: two independent pairs
of tab pages, graphics or languages on the left and general or driving on the right, and the
scene's Dil, which translates the scene's texts and which the language buttons switch."""

from .languages import LANGUAGES
from .nodes import binding, bound_button, button, comp, layout, node, text

DIL = "Language"

# Quality buttons: label and the level each sets (the lens dirt shows at level 5 only).
QUALITIES = [("LOW", 1), ("MEDIUM", 2), ("HIGH", 3), ("ULTRA", 5)]


def dil():
    """The scene's translator: a root object of its own."""
    return node(DIL, [comp("Dil", csvFile="languages")])


def _row_rect(i, count, top=0.95, bottom=0.05, left=0.1, right=0.9, gap=0.03):
    step = (top - bottom) / count
    return ((left, top - step * (i + 1) + gap / 2), (right, top - step * i - gap / 2))


def options_panel(name, path, rect, buttons, pause=False):
    """The panel `name` at `path`, with `buttons` (made for `path`) at its foot. As a pause
    panel it owns the time scale while shown, so it stays hidden until paused."""
    ctl = "OptionsMenuController"

    def tab(label, op, i):
        x = (0.04, 0.27, 0.52, 0.75)[i]
        return button(label.title() + "Tab", label, ((x, 0.76), (x + 0.21, 0.86)), path, ctl, op)

    quality = [button(label, label, _row_rect(i, len(QUALITIES)), path, ctl, "SetQuality", level)
               for i, (label, level) in enumerate(QUALITIES)]
    languages = [
        button("Lang%d" % k, language,
               _row_rect(k % 3, 3, left=0.04 if k < 3 else 0.52, right=0.48 if k < 3 else 0.96),
               DIL, "Dil", "SetLang", k)
        for k, language in enumerate(LANGUAGES)]
    sound = bound_button("Sound", None, ((0.4, 0.3), (0.6, 0.6)),
                         [binding(path, ctl, "ToogleMute")], children=[
                             node("open", [layout((0, 0), (1, 1)), comp("Image", sprite="sound_on")]),
                             node("closed", [layout((0, 0), (1, 1)),
                                             comp("Image", sprite="sound_off")], active=False),
                         ])
    controller = comp(ctl, graphics=path + "/Graphics", languages=path + "/Languages",
                      general=path + "/General", driving=path + "/Driving",
                      ses=path + "/General/Sound", IfOptions=pause)
    left, right = ((0.04, 0.16), (0.48, 0.74)), ((0.52, 0.16), (0.96, 0.74))
    return node(name, [layout(*rect), comp("Image", sprite="panel"), controller], [
        text("Title", "PAUSED" if pause else "OPTIONS", ((0.3, 0.88), (0.7, 0.98)), 34),
        tab("GRAPHICS", "OpenGraphics", 0),
        tab("LANGUAGE", "OpenLanguages", 1),
        tab("GENERAL", "OpenGeneral", 2),
        tab("DRIVING", "OpenDriving", 3),
        node("Graphics", [layout(*left)], quality),
        node("Languages", [layout(*left)], languages, active=False),
        node("General", [layout(*right)], [
            text("Label", "SOUND", ((0.1, 0.65), (0.9, 0.85)), 26),
            sound,
        ]),
        node("Driving", [layout(*right)], [
            text("Help", "Steer with the arrow keys or the wheel; the pedals speed up and brake.",
                 ((0.05, 0.2), (0.95, 0.8)), 22),
        ], active=False),
    ] + buttons, active=False)
