"""The options panel, in the menu and (as the pause panel) in each city: two independent pairs
of tab pages, graphics or languages on the left and general or driving on the right, and the
scene's Dil, which translates the scene's texts and which the language buttons switch."""

from .languages import LANGUAGES
from .nodes import binding, bound_button, button, comp, layout, modal, node, sound_button, text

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
    """The panel `name` at `path`, with `buttons` (made for `path`) at its foot. Its four pages
    share one place and show one at a time, their tab marked. While up it takes every press, so
    that a press beside it reaches nothing under it. As a pause panel it owns the time scale
    while shown, so it stays hidden until paused."""
    ctl = "OptionsMenuController"
    tabs = [("GRAPHICS", "OpenGraphics", "Graphics"), ("LANGUAGE", "OpenLanguages", "Languages"),
            ("GENERAL", "OpenGeneral", "General"), ("DRIVING", "OpenDriving", "Driving")]

    def tab(label, op, i):
        x = (0.04, 0.28, 0.52, 0.76)[i]
        return button(label.title() + "Tab", label, ((x, 0.76), (x + 0.2, 0.86)), path, ctl, op)

    quality = [button(label, label, _row_rect(i, len(QUALITIES), left=0.3, right=0.7), path, ctl,
                      "SetQuality", level)
               for i, (label, level) in enumerate(QUALITIES)]
    languages = [
        bound_button("Lang%d" % k, language,
                     _row_rect(k % 3, 3, left=0.08 if k < 3 else 0.54, right=0.46 if k < 3 else 0.92),
                     [binding(DIL, "Dil", "SetLang", k), binding(path, ctl, "ShowChoices")])
        for k, language in enumerate(LANGUAGES)]
    sound = sound_button(((0.44, 0.25), (0.56, 0.55)), binding(path, ctl, "ToogleMute"))
    controller = comp(ctl, graphics=path + "/Graphics", languages=path + "/Languages",
                      general=path + "/General", driving=path + "/Driving",
                      ses=path + "/General/Sound", IfOptions=pause,
                      tabs=["%s/%sTab" % (path, label.title()) for label, _, _ in tabs],
                      qualityButtons=["%s/Graphics/%s" % (path, label) for label, _ in QUALITIES],
                      qualityLevels=[level for _, level in QUALITIES],
                      languageButtons=["%s/Languages/Lang%d" % (path, k)
                                       for k in range(len(LANGUAGES))])
    page = ((0.04, 0.16), (0.96, 0.74))
    return modal(name, rect, [controller], [
        text("Title", "PAUSED" if pause else "OPTIONS", ((0.3, 0.88), (0.7, 0.98)), 34),
    ] + [tab(label, op, i) for i, (label, op, _) in enumerate(tabs)] + [
        node("Graphics", [layout(*page)], quality),
        node("Languages", [layout(*page)], languages, active=False),
        node("General", [layout(*page)], [
            text("Label", "SOUND", ((0.2, 0.6), (0.8, 0.8)), 26),
            sound,
        ], active=False),
        node("Driving", [layout(*page)], [
            text("Help", "W and S or the pedals drive and brake, A and D or the arrows steer; "
                 "Space holds the hand brake, C changes the view.", ((0.05, 0.2), (0.95, 0.8)), 22),
        ], active=False),
    ] + buttons, active=False)
