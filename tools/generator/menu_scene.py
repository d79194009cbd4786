"""The menu scene: the camera that glides between the screens, the main screen with its panels,
the garage (turntable, stat bars, paint panel and the not-enough-gold panel), the mission menu
with its three pages of missions, its page of free maps and the buying screen, the quiz and the
daily reward panel, and the first-run screen on a canvas of its own.

Every element is placed by anchors (fractions of its parent), never by pixels, so the screens
keep their layout in a 16:9 and in a 4:3 window alike."""

from . import ad_screens, promotion
from .bus_templates import BUS_MODELS, BUSSES
from .confirm_dialog import confirm_dialog
from .daily_reward_panel import daily_reward_panel
from .mission_cards import GOLD as CARD_GOLD, mission_card
from .missions import FREE_MAPS
from .nodes import (binding, bound_button, button, click_sound, comp, layout, loading_panel,
                    modal, node, panel_image, sound_button, text, video_sign)
from .options_panel import dil, options_panel
from .pictures import BUTTON_BORDER
from .quiz_panel import quiz_panel
from .rounding import r3

GOLD = (1, 0.85, 0.1, 1)
DARK = (0.1, 0.1, 0.1, 1)
SCREEN = "Canvas/Garage"
PANEL = SCREEN + "/MaterialPanel"
LEVELS = "Canvas/LevelMenu"
QUIT = "Canvas/QuitGame"

MISSIONS = 30
MISSIONS_PER_PAGE = 10
FREE_MAP_OPEN_LEVEL = ["5", "10", "15"]

# The camera's pose for each screen flag (position, Euler angles), around the turntable at the
# origin: far for the main screen, close beside the bus for the garage, high for the missions.
CAMERA_POSES = [
    ("IsMainMenuOpen", [0, 3, -12], [8, 0, 0]),
    ("IsGarajOpen", [-9.5, 3.6, -10.5], [13, 38, 0]),
    ("IsLevelOpen", [-4, 6, -14], [20, 16, 0]),
]
CAMERA_BLEND = 0.8
# Each screen shows once the camera has arrived.
DELAYS = {"menuOpenTime": 0.5, "menuReturnTime": 1.0, "garajOpenTime": 1.0,
          "levelOpenTime": 1.0}


def menu_scene(cards):
    """`cards`: what each mission's card tells of it (`missions.cards`)."""
    # Objects start in file order. The garage's start may reset the profile (a new version), so
    # it comes before the menu and the first-run screen: both then see the reset profile and
    # agree on whether this is a first run.
    return {"objects": [
        _camera(),
        node("Turntable", [comp("MeshRenderer", mesh="turntable",
                                materials=["Turntable/Look"]), comp("Rotate")],
             [node("Look", [comp("Material", color=[0.3, 0.3, 0.32])])]),
        node("Garage", [_marketing()]),
        _main_canvas(cards),
        _first_run_canvas(),
        # The ad layer's window of the maker's games waits for these to be put away, and a
        # moment more, longer than a double click, while a clear cover takes the presses.
        node("WindowsInTurn", [comp("WindowsInTurn", windows=["FirstRun/FirstScreen",
                                                              "Canvas/DailyReward"],
                                    cover="Canvas/TurnCover", pause=0.5)]),
        dil(),
        _back_key(),
        click_sound(),
    ]}


def _back_key():
    """Esc closes what is open, the innermost first, goes back a screen, and on the main screen
    asks whether to quit."""
    return node("BackKey", [comp("BackKey", buttons=[
        QUIT + "/Dialog/No",
        ad_screens.REWARD_PANEL + "/Window/Close",
        "Canvas/NotEnoughGold/Close",
        ad_screens.FREE_GOLD + "/Window/Close",
        promotion.WINDOW + "/Window/Close",
        LEVELS + "/BuyingScreen/Close",
        "Canvas/QuizPanel/Close",
        "Canvas/DailyReward/Close",
        "Canvas/OptionsPanel/Close",
        "Canvas/AboutPanel/Close",
        PANEL + "/Close",
        SCREEN + "/Home",
        LEVELS + "/Back",
        "Canvas/MainScreen/Exit",
    ])])


def _camera():
    names = [p for p, _, _ in CAMERA_POSES]
    return node("Main Camera", [
        comp("Camera", fieldOfView=50),
        comp("Animator", parameters=names),
        comp("AnimatorPoses", states=names, positions=[pos for _, pos, _ in CAMERA_POSES],
             rotations=[rot for _, _, rot in CAMERA_POSES], blendTime=CAMERA_BLEND),
        comp("Menu"),
    ], tag="MainCamera", position=CAMERA_POSES[0][1], rotation=CAMERA_POSES[0][2])


def _main_canvas(cards):
    # Off until the menu's start (or, on the very first run, the first-run screen) enables it.
    return node("Canvas", [
        comp("Canvas", enabled=False),
        comp("MenuController", mainMenu="Canvas/MainScreen", garajMenu=SCREEN,
             levelMenu=LEVELS, ses="Canvas/MainScreen/Sound", **DELAYS),
        comp("PanelController", options="Canvas/OptionsPanel", about="Canvas/AboutPanel"),
        comp("LevelEngine", LoadingPanel="Canvas/LoadingPanel",
             loadingScript="Canvas/LoadingPanel"),
        comp("CrossPromotion", AdsArray=[promotion.WINDOW]),
    ], [
        _main_screen(),
        # Over the main screen's buttons (and under every panel) for a moment after the daily
        # reward is put away (WindowsInTurn).
        node("TurnCover", [layout((0, 0), (1, 1)), comp("Image", color=[0, 0, 0, 0])],
             active=False),
        _garage_screen(),
        _level_menu(cards),
        _store_screen(),
        _options_panel(),
        _about_panel(),
        quiz_panel(),
        daily_reward_panel(),
        _not_enough_gold(),
        ad_screens.free_gold_screen(),
        ad_screens.rewards_object(),
        ad_screens.reward_panel(),
        confirm_dialog("QuitGame", QUIT, "QUIT THE GAME?",
                       [binding("Canvas", "MenuController", "Exit")]),
        promotion.promotion_window(),
        loading_panel("Canvas"),
    ])


def _menu_button(name, label, rect, op):
    return button(name, label, rect, "Canvas", "MenuController", op)


def _panel_button(name, label, rect, op):
    return button(name, label, rect, "Canvas", "PanelController", op)


def _main_screen():
    return node("MainScreen", [layout((0, 0), (1, 1))], [
        text("Title", "CITY BUS", ((0.2, 0.78), (0.8, 0.92)), 56),
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
        _menu_button("Missions", "PLAY", ((0.35, 0.52), (0.65, 0.66)), "OpenLevelMenu"),
        _menu_button("Garage", "GARAGE", ((0.35, 0.38), (0.65, 0.5)), "OpenGarajMenu"),
        _panel_button("Options", "OPTIONS", ((0.35, 0.24), (0.49, 0.34)), "Options"),
        _panel_button("About", "ABOUT", ((0.51, 0.24), (0.65, 0.34)), "About"),
        button("Quiz", "QUIZ", ((0.35, 0.12), (0.65, 0.22)), "Canvas/QuizPanel", "ShowHide",
               "Show"),
        sound_button(((0.02, 0.88), (0.08, 0.98)), binding("Canvas", "MenuController", "ToogleMute")),
        button("RateUs", "RATE US", ((0.02, 0.02), (0.16, 0.1)), "Garage", "Marketing",
               "RateUs"),
        button("MoreGames", "MORE GAMES", ((0.18, 0.02), (0.32, 0.1)), "Canvas", "CrossPromotion",
               "CallCrossPromoAd"),
        # Right of the bottom banner, which takes the middle quarter of the screen's foot.
        _menu_button("Ad", "AD", ((0.72, 0.02), (0.84, 0.1)), "PlayAd"),
        button("Exit", "EXIT", ((0.86, 0.02), (0.98, 0.1)), QUIT, "ShowHide", "Show"),
        *ad_screens.main_screen_ads(),
    ], active=False)


def _stats(model):
    """What the stat bars show; each bar is a share of the best bus's figure."""
    return {"Speed": model["top"],
            "Acceleration": model["torque"] / model["mass"],
            "Handling": model.get("steer", 35) / model["body"][2]}


def _stat_bars():
    stats = {name: _stats(BUS_MODELS[name]) for name in BUSSES}
    groups = []
    for row, group in enumerate(("Speed", "Acceleration", "Handling")):
        best = max(s[group] for s in stats.values())
        y = 0.34 - row * 0.07
        # The label is wide enough for its longest translation.
        bars = [node(name, [layout((0.38, 0), (1, 1)),
                            comp("Image", sprite="stat_bar",
                                 fillAmount=r3(stats[name][group] / best))])
                for name in BUSSES]
        groups.append(node(group, [layout((0.03, y), (0.36, y + 0.05))],
                           [text("Label", group.upper(), ((0, 0), (0.36, 1)), 16)] + bars))
    return groups


DARK_LABEL = (0.1, 0.1, 0.1, 1)
LIGHT_LABEL = (1, 1, 1, 1)


def _luminance(rgb):
    """The relative luminance of a colour given in sRGB fractions."""
    lin = [c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4 for c in rgb[:3]]
    return 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2]


def _label_on(rgb):
    """The label colour of the two with the higher contrast on a swatch of colour `rgb`."""
    swatch = _luminance(rgb) + 0.05
    dark = _luminance(DARK_LABEL) + 0.05
    return LIGHT_LABEL if 1.05 / swatch > swatch / dark else DARK_LABEL


def _finish_buttons(name):
    """One group of colour swatches and one of textures, as the bus's template lists them."""
    model = BUS_MODELS[name]
    colors = [bound_button(str(i), label, ((0.05 + 0.18 * i, 0.55), (0.2 + 0.18 * i, 0.75)),
                           [binding("Garage", "Marketing", "SelectColor", i)], color=rgb)
              for i, (label, rgb) in enumerate(model["colors"])]
    textures = [button(str(i), t.split("_")[-1].upper(),
                       ((0.05 + 0.32 * i, 0.55), (0.35 + 0.32 * i, 0.75)),
                       "Garage", "Marketing", "SelectTexture", i)
                for i, t in enumerate(model["textures"])]
    # Small enough that the longest name keeps to one line on its swatch.
    for b in colors + textures:
        b["children"][0]["components"][1]["fontSize"] = 14
    # A name reads on its swatch: light on the dark paints, dark on the light ones.
    for b, (_, rgb) in zip(colors, model["colors"]):
        b["children"][0]["components"][1]["color"] = list(_label_on(rgb))
    return node(name, [layout((0, 0), (1, 1))], [
        node("Colors", [layout((0, 0), (1, 1))], colors),
        node("Textures", [layout((0, 0), (1, 1))], textures, active=False),
    ])


def _material_panel():
    return node("MaterialPanel", [layout((0.02, 0.08), (0.4, 0.48)),
                                  panel_image()], [
        text("Gold", "0$", ((0.6, 0.85), (0.98, 0.98)), 22, GOLD),
        button("ColorsTab", "COLOURS", ((0.05, 0.82), (0.3, 0.97)), "Garage", "Marketing",
               "ShowMaterialPanel", "Colors"),
        button("TexturesTab", "TEXTURES", ((0.32, 0.82), (0.57, 0.97)), "Garage", "Marketing",
               "ShowMaterialPanel", "Textures"),
        node("Price", [layout((0.05, 0.3), (0.5, 0.45))], [
            text("Text", "", ((0, 0), (1, 1)), 24, GOLD)]),
        button("Buy", "BUY", ((0.55, 0.05), (0.75, 0.25)), "Garage", "Marketing", "Buy",
               active=False),
        button("Select", "SELECT", ((0.55, 0.05), (0.75, 0.25)), "Garage", "Marketing", "Select",
               active=False),
        button("Close", "BACK", ((0.78, 0.05), (0.98, 0.25)), "Garage", "Marketing", "Back"),
    ] + [_finish_buttons(name) for name in BUSSES], active=False)


def _garage_screen():
    return node("Garage", [layout((0, 0), (1, 1))], [
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
        button("Back", "<", ((0.02, 0.5), (0.08, 0.6)), "Garage", "Marketing", "BackBus"),
        button("Next", ">", ((0.92, 0.5), (0.98, 0.6)), "Garage", "Marketing", "NextBus"),
        # The middle of the foot is above the bottom banner, the shop's buttons right of it.
        node("Price", [layout((0.4, 0.27), (0.6, 0.35))], [
            text("Text", "", ((0, 0), (1, 1)), 30, GOLD)]),
        button("Buy", "BUY", ((0.42, 0.09), (0.58, 0.18)), "Garage", "Marketing", "Buy",
               active=False),
        button("Select", "SELECT", ((0.42, 0.09), (0.58, 0.18)), "Garage", "Marketing", "Select",
               active=False),
        text("Selected", "SELECTED", ((0.42, 0.19), (0.58, 0.26)), 24),
        text("Special", "DAILY REWARD BUS", ((0.35, 0.09), (0.65, 0.18)), 24, GOLD,
             active=False),
        button("Colors", "PAINT", ((0.64, 0.04), (0.76, 0.13)), "Garage", "Marketing",
               "ShowMaterialPanel", "Colors"),
        button("Textures", "TEXTURE", ((0.77, 0.04), (0.89, 0.13)), "Garage", "Marketing",
               "ShowMaterialPanel", "Textures"),
        button("FreeGold", "+2000$", ((0.83, 0.8), (0.98, 0.88)), "Garage", "Marketing",
               "RewardVideo", children=[video_sign()]),
        bound_button("Home", "MENU", ((0.02, 0.9), (0.14, 0.98)), [
            binding("Garage", "Marketing", "Back"),
            binding("Canvas", "MenuController", "ReturnMainMenu"),
        ]),
    ] + _stat_bars() + [_material_panel()], active=False)


# The free map's buying screen's window, and the not-enough-gold panel's in its place.
BUYING_WINDOW = ((0.3, 0.25), (0.7, 0.75))


def _not_enough_gold():
    # It takes the presses while it is up, the buying screen's under it too.
    return modal("NotEnoughGold", BUYING_WINDOW, [comp("ShowHide")], [
        text("Title", "NOT ENOUGH GOLD", ((0, 0.72), (1, 0.92)), 30),
        # It covers the price it was asked to pay, so it says it again.
        text("PriceCaption", "PRICE", ((0.08, 0.53), (0.5, 0.66)), 24),
        text("Price", "0$", ((0.5, 0.53), (0.92, 0.66)), 28, GOLD),
        text("GoldCaption", "YOUR GOLD", ((0.08, 0.37), (0.5, 0.5)), 24),
        text("Gold", "0$", ((0.5, 0.37), (0.92, 0.5)), 28, GOLD),
        button("Close", "OK", ((0.35, 0.1), (0.65, 0.3)), "Canvas/NotEnoughGold", "ShowHide",
               "Hide"),
    ], active=False)


def _marketing():
    return comp("Marketing", Platform="Turntable", offset=[0, 0.1, 0],
                moreGamesAddress="https://citybus.example.org/games",
                SelectButton=SCREEN + "/Select", PaintSelectbtn=PANEL + "/Select",
                BuyButton=SCREEN + "/Buy", PaintBuyBtn=PANEL + "/Buy",
                NotEnoghtGoldPannel="Canvas/NotEnoughGold", SelectBus=SCREEN + "/Selected",
                SpecialCarText=SCREEN + "/Special",
                speedBars=SCREEN + "/Speed", accBars=SCREEN + "/Acceleration",
                controlBars=SCREEN + "/Handling",
                GoldText="Canvas/MainScreen/Gold", GarageTextGold=SCREEN + "/Gold",
                GPaintTextGold=PANEL + "/Gold", StoreGoldText="Canvas/Store/Gold",
                LvlslctnText=LEVELS + "/Gold", FreeGoldText=LEVELS + "/BuyingScreen/Gold",
                NotenoughGoldtext="Canvas/NotEnoughGold/Gold",
                NotEnoughGoldPrice="Canvas/NotEnoughGold/Price",
                PriceText=SCREEN + "/Price/Text", paintpricetext=PANEL + "/Price/Text",
                MaterialPanel=PANEL)


def _store_screen():
    """The gold store's screen, which comes with the store; its gold label is wired already."""
    return node("Store", [layout((0, 0), (1, 1))], [
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
    ], active=False)


def _grid_rect(i, columns, rows, area=((0.1, 0.12), (0.9, 0.76)), gap=0.02):
    """The anchors of cell i of a grid filling `area`, row by row from the top."""
    (x0, y0), (x1, y1) = area
    w = (x1 - x0 - gap * (columns - 1)) / columns
    h = (y1 - y0 - gap * (rows - 1)) / rows
    c, r = i % columns, i // columns
    left = x0 + c * (w + gap)
    top = y1 - r * (h + gap)
    return ((round(left, 4), round(top - h, 4)), (round(left + w, 4), round(top, 4)))


def _mission_page(name, first, active, cards):
    buttons = [mission_card(first + i, _grid_rect(i, 5, 2), cards[first + i - 1])
               for i in range(MISSIONS_PER_PAGE)]
    return node(name, [layout((0, 0), (1, 1))], buttons, active=active)


def _free_map_button(i, rect):
    return button(FREE_MAPS[i], None, rect, LEVELS, "LevelMenuController", "FreeMapClick", i,
                  children=[
                      text("Label", "FREE MAP %d" % (i + 1), ((0, 0.7), (1, 0.95)), 26, DARK),
                      # The map opens with its mission, that is, at the win before it, which
                      # the missions' locks name alike.
                      text("open_level", "WIN MISSION %d" % (int(FREE_MAP_OPEN_LEVEL[i]) - 1),
                           ((0, 0.08), (1, 0.3)), 22, DARK),
                      text("fiyat", "", ((0, 0.08), (1, 0.3)), 26, CARD_GOLD),
                      node("kilit", [layout((0.35, 0.32), (0.65, 0.66)),
                                     comp("Image", sprite="lock", preserveAspect=True)]),
                  ])


def _free_map_page():
    area = ((0.1, 0.3), (0.9, 0.76))
    buttons = [_free_map_button(i, _grid_rect(i, 3, 1, area, 0.04))
               for i in range(len(FREE_MAPS))]
    buttons.append(button("FreeMode", "FREE DRIVE", ((0.38, 0.12), (0.62, 0.24)), "Canvas",
                          "LevelEngine", "OpenFreeMode"))
    return node("FreeMaps", [layout((0, 0), (1, 1))], buttons, active=False)


def _buying_screen():
    # While it is up the missions menu's other buttons take no press.
    return modal("BuyingScreen", BUYING_WINDOW, [], [
        text("Title", "BUY THIS MAP?", ((0, 0.72), (1, 0.92)), 30),
        text("PriceCaption", "PRICE", ((0.08, 0.5), (0.5, 0.68)), 24),
        text("Price", "", ((0.5, 0.5), (0.92, 0.68)), 34, GOLD),
        text("GoldCaption", "YOUR GOLD", ((0.08, 0.34), (0.5, 0.48)), 24),
        text("Gold", "0$", ((0.5, 0.34), (0.92, 0.48)), 24),
        button("Buy", "BUY", ((0.55, 0.1), (0.9, 0.3)), LEVELS, "LevelMenuController", "Buy"),
        button("Close", "CLOSE", ((0.1, 0.1), (0.45, 0.3)), LEVELS, "LevelMenuController",
               "CloseFreeMapBuyingScreen"),
    ], active=False)


def _level_menu(cards):
    pages = ["Missions", "Missions2", "Missions3"]
    tabs = [("Page1", "1-10", "ShowMissions"), ("Page2", "11-20", "ShowMissions2"),
            ("Page3", "21-30", "ShowMissions3"), ("PageFree", "FREE MAPS", "ShowFreemode")]
    return node("LevelMenu", [
        layout((0, 0), (1, 1)),
        comp("LevelMenuController", marketing="Garage",
             missions=LEVELS + "/Missions", missions2=LEVELS + "/Missions2",
             missions3=LEVELS + "/Missions3", freemode=LEVELS + "/FreeMaps",
             levelButtons=["%s/%s/%d" % (LEVELS, pages[(n - 1) // MISSIONS_PER_PAGE], n)
                           for n in range(1, MISSIONS + 1)],
             FreeMapButtons=[LEVELS + "/FreeMaps/" + name for name in FREE_MAPS],
             levelEngine="Canvas", FreeMapBuyingScreen=LEVELS + "/BuyingScreen",
             FreeMapPriceText=LEVELS + "/BuyingScreen/Price",
             NotEnoughGoldPanel="Canvas/NotEnoughGold",
             NotEnoughGoldPrice="Canvas/NotEnoughGold/Price",
             tabs=["%s/Tabs/%s" % (LEVELS, name) for name, _, _ in tabs]),
    ], [
        # Below the top banner, which takes the middle of the screen's top 50 of 720 pixels.
        text("Title", "MISSIONS", ((0.3, 0.86), (0.7, 0.925)), 34),
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
        _menu_button("Back", "BACK", ((0.02, 0.88), (0.14, 0.98)), "ReturnMainMenu"),
        # Pages 2 and 3 leave the free maps shown (the controller's own rule), so their tabs
        # put the free maps away first: one page shows at a time, its tab marked.
        node("Tabs", [layout((0.1, 0.785), (0.9, 0.85)),
                      comp("ShowHide", target=LEVELS + "/FreeMaps")], [
            bound_button(name, label, _grid_rect(i, 4, 1, ((0, 0), (1, 1)), 0.02),
                         ([binding(LEVELS + "/Tabs", "ShowHide", "Hide")]
                          if op in ("ShowMissions2", "ShowMissions3") else []) +
                         [binding(LEVELS, "LevelMenuController", op)])
            for i, (name, label, op) in enumerate(tabs)
        ]),
        _mission_page("Missions", 1, True, cards),
        _mission_page("Missions2", 11, False, cards),
        _mission_page("Missions3", 21, False, cards),
        _free_map_page(),
        _buying_screen(),
    ], active=False)


def _options_panel():
    path = "Canvas/OptionsPanel"
    return options_panel("OptionsPanel", path, ((0.15, 0.12), (0.85, 0.88)), [
        _panel_button("Close", "CLOSE", ((0.4, 0.03), (0.6, 0.13)), "Options"),
    ])


def _about_panel():
    return modal("AboutPanel", ((0.25, 0.2), (0.75, 0.8)), [], [
        text("Title", "CITY BUS", ((0, 0.75), (1, 0.92)), 40),
        text("Body", "Drive the city's routes, stop at every stop and keep to the time.",
             ((0.08, 0.35), (0.92, 0.7)), 22),
        # The car kit's own scene, outside the bus game.
        node("CarKitDemo", [layout((0.2, 0.24), (0.8, 0.34)),
                            comp("Image", sprite="button", border=BUTTON_BORDER),
                            comp("SceneLoader", scene="CarKit Demo"),
                            comp("Button", onClick=[binding("Canvas/AboutPanel/CarKitDemo",
                                                            "SceneLoader", "Load")])],
             [text("Label", "DRIVE A CAR", ((0, 0), (1, 1)), 22, (0.1, 0.1, 0.1, 1))]),
        _panel_button("Close", "CLOSE", ((0.35, 0.06), (0.65, 0.2)), "About"),
    ], active=False)


def _first_run_canvas():
    # Over the main canvas, and shown only at the very first start; its button enables the
    # main canvas.
    return node("FirstRun", [comp("Canvas", sortOrder=10)], [
        node("FirstScreen", [
            layout((0, 0), (1, 1)),
            comp("Image", sprite="loading_background"),
            comp("ShowOneTime", UniqueId="FirstScreen"),
            comp("FirstScreenController", mainCanvas="Canvas"),
        ], [
            text("Title", "WELCOME TO CITY BUS", ((0.1, 0.65), (0.9, 0.85)), 48),
            text("Body", "Pick a mission, drive to each stop and stop gently inside its zone.",
                 ((0.1, 0.42), (0.9, 0.62)), 26),
            button("Start", "START", ((0.38, 0.15), (0.62, 0.3)), "FirstRun/FirstScreen",
                   "FirstScreenController", "Close"),
        ]),
    ])
