"""What the ads add to the scenes. The start-up scene holds the ad orchestrator (AdCalls), which
is kept for the whole run, with its small cross-promotion window on a canvas of its own, shown
over the menu once per run until it is closed (after the menu's first-run screen and daily
reward, which it waits for). The menu holds the native-ad slot, the
"FREE GOLD" button and screen with the ladder of five video offers (only the open rung can be
pressed), and the reward panel that every paid reward shows, whichever screen asked for it."""

from .nodes import binding, bound_button, button, comp, layout, node, panel_image, text

GOLD = (1, 0.85, 0.1, 1)

# Our own placeholder identifiers; with TestAds on, the orchestrator uses the first network's
# test identifiers instead.
AD_UNITS = {
    "NetBIdAndroid": "citybus-0000001",
    "NetA_Interstitial_Android": "citybus-interstitial-1",
    "NetA_Banner_Android1": "citybus-banner-1",
    "NetA_Banner_Android2": "citybus-banner-2",
    "NetA_Rewarded_Android": "citybus-rewarded-1",
    "NetA_Native_Android": "citybus-native-1",
}

# The promoted games of the cross-promotion window: their names and store pages.
PROMOTED_GAMES = [
    ("CITY TAXI", "https://citybus.example.org/games/city-taxi"),
    ("TRUCK ROUTES", "https://citybus.example.org/games/truck-routes"),
    ("SCHOOL BUS", "https://citybus.example.org/games/school-bus"),
    ("TRAM DRIVER", "https://citybus.example.org/games/tram-driver"),
]
LINK_OPS = ["OpenCrossPromoLink", "OpenCrossPromoLink1", "OpenCrossPromoLink2",
            "OpenCrossPromoLink3"]
LINK_FIELDS = ["CrossPromoAddress", "CrossPromoAddress1", "CrossPromoAddress2",
               "CrossPromoAddress3"]

# The ladder's offers, in order, and the offers component's operations for them.
OFFERS = ["100$", "250$", "500$", "750$", "1000$"]
FREE_GOLD = "Canvas/FreeGold"
OFFERS_WINDOW = FREE_GOLD + "/Window"
REWARD_PANEL = "Canvas/RewardPanel"


def ads_object():
    """The start-up scene's "Ads": off until the splash switches it on as it leaves for the
    menu; then the orchestrator registers itself and is kept across scene loads."""
    fields = dict(AD_UNITS)
    fields.update({f: address for f, (_, address) in zip(LINK_FIELDS, PROMOTED_GAMES)})
    return node("Ads", [
        comp("AdCalls", TestAds=True, TwoBanners=True, CheckCrossPromo=False, _bannerType=0,
             _bannerPosition1="Bottom", _bannerPosition2="Top", CrossAdsParent="Ads/CrossPromo",
             **fields),
    ], [_cross_promo_window()], active=False)


def _cross_promo_window():
    # Over the menu's main canvas, under its first-run screen.
    def game(i):
        name, _ = PROMOTED_GAMES[i]
        column, row = i % 2, i // 2
        x, y = 0.08 + column * 0.44, 0.52 - row * 0.22
        return button("Game%d" % (i + 1), name, ((x, y), (x + 0.4, y + 0.18)), "Ads", "AdCalls",
                      LINK_OPS[i], "")
    close = "Ads/CrossPromo/Window/Close"
    # Esc closes it too: the menu's own back key sees nothing uncovered while it is up.
    return node("CrossPromo", [comp("Canvas", sortOrder=5), comp("BackKey", buttons=[close])], [
        # Dims the menu and takes its presses until the window is closed.
        node("Cover", [layout((0, 0), (1, 1)), comp("Image", color=[0, 0, 0, 0.6])]),
        node("Window", [layout((0.2, 0.2), (0.8, 0.8)), panel_image()], [
            text("Title", "MORE GAMES", ((0.05, 0.8), (0.95, 0.95)), 36),
            *[game(i) for i in range(len(PROMOTED_GAMES))],
            # At the bottom left: it comes after the daily reward and the first-run screen,
            # so a quick second press must not land on their buttons, nor on the main
            # screen's under it once it is closed.
            button("Close", "CLOSE", ((0.03, 0.05), (0.25, 0.2)), "Ads", "AdCalls",
                   "CloseCrossPromoWindow"),
        ]),
    ])


def main_screen_ads():
    """The main screen's native-ad slot (its "AD" label shows once an icon has arrived) and
    its "FREE GOLD" button."""
    return [
        node("NativeAd", [layout((0.04, 0.4), (0.14, 0.58)),
                          comp("RawImage", color=[1, 1, 1, 0]),
                          comp("NativeAd", AdsText="Canvas/MainScreen/NativeAd/Label")], [
            # Wide enough for the longest translation of "AD" on one line.
            node("Label", [layout((0, 0.78), (0.6, 1)), comp("Image", color=[1, 0.85, 0.1, 1])],
                 [text("Text", "AD", ((0, 0), (1, 1)), 14, (0.1, 0.1, 0.1, 1))], active=False),
        ]),
        bound_button("FreeGold", "FREE GOLD", ((0.72, 0.52), (0.92, 0.64)),
                     [binding(FREE_GOLD, "ShowHide", "Show")], color=list(GOLD)),
    ]


def free_gold_screen():
    def offer(i):
        x = 0.05 + i * 0.185
        b = bound_button("Offer%d" % (i + 1), OFFERS[i], ((x, 0.32), (x + 0.165, 0.52)),
                         [binding("Canvas/Rewards", "VideoAd", "RewardVideo%d" % (i + 1))])
        # The offers component opens the rung the run has reached.
        next(c for c in b["components"] if c["type"] == "Button")["interactable"] = False
        return b
    # A dim cover over the main screen, which takes its presses while the offers show.
    return node("FreeGold", [layout((0, 0), (1, 1)), comp("Image", color=[0, 0, 0, 0.6]),
                             comp("ShowHide")], [
        node("Window", [layout((0.15, 0.2), (0.85, 0.8)), panel_image()], [
            text("Title", "FREE GOLD", ((0.1, 0.8), (0.9, 0.95)), 36, GOLD),
            text("Body", "Watch a video to its end for gold. Each one opens the next offer.",
                 ((0.08, 0.58), (0.92, 0.76)), 22),
            *[offer(i) for i in range(len(OFFERS))],
            button("Close", "CLOSE", ((0.38, 0.06), (0.62, 0.2)), FREE_GOLD, "ShowHide",
                   "Hide"),
        ]),
    ], active=False)


def rewards_object():
    """The offers component, on an object of its own that is always there, so that a reward
    paid from any screen of the menu finds the panel."""
    return node("Rewards", [layout((0, 0), (1, 1)), comp("VideoAd",
                                 VideoAdsBtn=["%s/Offer%d" % (OFFERS_WINDOW, i + 1)
                                              for i in range(len(OFFERS))],
                                 Reward_Panel=REWARD_PANEL,
                                 Reward_text=REWARD_PANEL + "/Window/Code")])


def reward_panel():
    # Over whatever screen asked for the reward, dimmed, until its OK.
    return node("RewardPanel", [layout((0, 0), (1, 1)), comp("Image", color=[0, 0, 0, 0.6]),
                                comp("ShowHide")], [
        node("Window", [layout((0.32, 0.3), (0.68, 0.7)), panel_image()], [
            text("Title", "REWARD", ((0.1, 0.72), (0.9, 0.92)), 32),
            text("Code", "", ((0.1, 0.38), (0.9, 0.68)), 48, GOLD),
            button("Close", "OK", ((0.3, 0.08), (0.7, 0.3)), REWARD_PANEL, "ShowHide", "Hide"),
        ]),
    ], active=False)
