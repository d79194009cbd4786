"""Cross-promotion: the manager in the start-up scene, with the games it promotes, and the
menu's promotion window, whose buttons show those games.

Every address is our own placeholder, which no run reaches unless it is online; tests point
them at a server of their own on 127.0.0.1."""

from .nodes import button, comp, layout, node, panel_image, text

PROMOTION_HOST = "https://promo.citybus.invalid"

# The promoted games: a name and the folder of its store-address text and picture.
GAMES = [("Tram Driver", "tram-driver"), ("Coach Tour", "coach-tour"),
         ("Taxi Rush", "taxi-rush")]

WINDOW = "Canvas/MoreGamesWindow"
PANEL = WINDOW + "/Window"


def promotion_manager():
    return node("CrossPromo", [comp(
        "cpManager",
        linkNames=[name for name, _ in GAMES],
        linkTextUrls=["%s/games/%s/link.txt" % (PROMOTION_HOST, folder) for _, folder in GAMES],
        linkImageUrls=["%s/games/%s/picture.png" % (PROMOTION_HOST, folder)
                       for _, folder in GAMES],
        IntersitialAdLink=PROMOTION_HOST + "/ads/interstitial.txt",
        bannerAdLink=PROMOTION_HOST + "/ads/banner.txt",
    )])


def _game_button(i):
    """A game's button: hidden until its picture has come; its first child, shown with the
    picture, says what a press does."""
    left = 0.06 + i * 0.31
    name = "Game%d" % (i + 1)
    return node(name, [
        layout((left, 0.24), (left + 0.26, 0.7)),
        comp("RawImage", enabled=False),
        comp("Button", interactable=False,
             onClick=[{"target": PANEL + "/" + name, "type": "LoadCp", "op": "OpenLink"}]),
        comp("LoadCp", CpID=i, YourRawImage=PANEL + "/" + name),
    ], [
        node("Play", [layout((0, 0), (1, 0.2)), comp("Image", color=[0.05, 0.05, 0.1, 0.75])],
             [text("Label", "PLAY", ((0, 0), (1, 1)), 20)], active=False),
    ])


def promotion_window():
    """The window the menu's "MORE GAMES" button opens, over a dimmed screen that also keeps
    presses from the buttons under it."""
    return node("MoreGamesWindow", [layout((0, 0), (1, 1)),
                                    comp("Image", color=[0, 0, 0, 0.75]), comp("ShowHide")], [
        node("Window", [layout((0.12, 0.12), (0.88, 0.88)), panel_image()], [
            text("Title", "MORE GAMES", ((0.05, 0.84), (0.95, 0.97)), 40),
            # Under the title, where it reads first when no picture has come (offline).
            text("Hint", "The games show here once their pictures have been downloaded.",
                 ((0.05, 0.72), (0.95, 0.82)), 20, (0.85, 0.85, 0.85, 1)),
            *[_game_button(i) for i in range(len(GAMES))],
            # At the bottom left, off the main screen's QUIZ under it, which a quick second
            # press would otherwise reach once the window is put away.
            button("Close", "CLOSE", ((0.05, 0.04), (0.3, 0.17)), WINDOW, "ShowHide", "Hide"),
        ]),
    ], active=False)
