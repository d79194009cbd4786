"""The menu scene: the main screen and the garage, with its turntable, stat bars, paint panel
and the not-enough-gold panel."""

from .bus_templates import BUS_MODELS, BUSSES
from .nodes import binding, bound_button, button, comp, layout, loading_panel, node, text
from .rounding import r3

GOLD = (1, 0.85, 0.1, 1)
SCREEN = "Canvas/Garage"
PANEL = SCREEN + "/MaterialPanel"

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
        bars = [node(name, [layout((0.14, 0), (1, 1)),
                            comp("Image", sprite="stat_bar",
                                 fillAmount=r3(stats[name][group] / best))])
                for name in BUSSES]
        groups.append(node(group, [layout((0.03, y), (0.3, y + 0.05))],
                           [text("Label", group.upper(), ((0, 0), (0.13, 1)), 16)] + bars))
    return groups


def _finish_buttons(name):
    """One group of colour swatches and one of textures, as the bus's template lists them."""
    model = BUS_MODELS[name]
    colors = [bound_button(str(i), label, ((0.05 + 0.18 * i, 0.55), (0.2 + 0.18 * i, 0.75)),
                           [binding("Garage", "Marketing", "SelectColor", i)], color=rgb)
              for i, (label, rgb) in enumerate(model["colors"])]
    textures = [button(str(i), t.split("_")[-1].upper(),
                       ((0.05 + 0.18 * i, 0.55), (0.2 + 0.18 * i, 0.75)),
                       "Garage", "Marketing", "SelectTexture", i)
                for i, t in enumerate(model["textures"])]
    return node(name, [layout((0, 0), (1, 1))], [
        node("Colors", [layout((0, 0), (1, 1))], colors),
        node("Textures", [layout((0, 0), (1, 1))], textures, active=False),
    ])


def _material_panel():
    return node("MaterialPanel", [layout((0.02, 0.05), (0.4, 0.45)),
                                  comp("Image", sprite="panel")], [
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
    return node("Garage", [layout((0, 0), (1, 1)), comp("ShowHide")], [
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
        button("Back", "<", ((0.02, 0.5), (0.08, 0.6)), "Garage", "Marketing", "BackBus"),
        button("Next", ">", ((0.92, 0.5), (0.98, 0.6)), "Garage", "Marketing", "NextBus"),
        node("Price", [layout((0.42, 0.14), (0.58, 0.22))], [
            text("Text", "", ((0, 0), (1, 1)), 30, GOLD)]),
        button("Buy", "BUY", ((0.42, 0.04), (0.58, 0.13)), "Garage", "Marketing", "Buy",
               active=False),
        button("Select", "SELECT", ((0.42, 0.04), (0.58, 0.13)), "Garage", "Marketing", "Select",
               active=False),
        text("Selected", "SELECTED", ((0.42, 0.14), (0.58, 0.22)), 24),
        text("Special", "DAILY REWARD BUS", ((0.35, 0.04), (0.65, 0.13)), 24, GOLD,
             active=False),
        button("Colors", "PAINT", ((0.6, 0.04), (0.72, 0.13)), "Garage", "Marketing",
               "ShowMaterialPanel", "Colors"),
        button("Textures", "TEXTURE", ((0.73, 0.04), (0.85, 0.13)), "Garage", "Marketing",
               "ShowMaterialPanel", "Textures"),
        button("FreeGold", "+2000$", ((0.86, 0.8), (0.98, 0.88)), "Garage", "Marketing",
               "RewardVideo"),
        bound_button("Home", "MENU", ((0.02, 0.9), (0.14, 0.98)), [
            binding("Garage", "Marketing", "Back"),
            binding(SCREEN, "ShowHide", "Hide"),
            binding("Canvas/MainScreen", "ShowHide", "Show"),
        ]),
    ] + _stat_bars() + [_material_panel()], active=False)


def _main_screen():
    return node("MainScreen", [layout((0, 0), (1, 1)), comp("ShowHide")], [
        text("Gold", "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD),
        bound_button("Garage", "GARAGE", ((0.4, 0.3), (0.6, 0.4)), [
            binding("Canvas/MainScreen", "ShowHide", "Hide"),
            binding(SCREEN, "ShowHide", "Show"),
        ]),
        button("RateUs", "RATE US", ((0.02, 0.02), (0.16, 0.1)), "Garage", "Marketing",
               "RateUs"),
        button("MoreGames", "MORE GAMES", ((0.18, 0.02), (0.32, 0.1)), "Garage", "Marketing",
               "MoreGames"),
    ])


def _gold_screens():
    """The gold labels of the store and of the mission and free-map menus, whose screens come
    with those menus."""
    return [node(screen, [layout((0, 0), (1, 1))], [
                text(label, "0$", ((0.75, 0.9), (0.98, 0.98)), 26, GOLD)
                for label in labels], active=False)
            for screen, labels in (("Store", ["Gold"]), ("LevelMenu", ["Gold", "FreeGold"]))]


def _not_enough_gold():
    return node("NotEnoughGold", [layout((0.3, 0.3), (0.7, 0.7)), comp("Image", sprite="panel"),
                                  comp("ShowHide")], [
        text("Title", "NOT ENOUGH GOLD", ((0, 0.7), (1, 0.9)), 30),
        text("Gold", "0$", ((0.3, 0.45), (0.7, 0.6)), 28, GOLD),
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
                LvlslctnText="Canvas/LevelMenu/Gold", FreeGoldText="Canvas/LevelMenu/FreeGold",
                NotenoughGoldtext="Canvas/NotEnoughGold/Gold",
                PriceText=SCREEN + "/Price/Text", paintpricetext=PANEL + "/Price/Text",
                MaterialPanel=PANEL)


def menu_scene():
    return {"objects": [
        node("Main Camera", [comp("Camera", fieldOfView=50)], tag="MainCamera",
             position=[0, 3, -12], rotation=[8, 0, 0]),
        node("Turntable", [comp("MeshRenderer", mesh="turntable",
                                materials=["Turntable/Look"])],
             [node("Look", [comp("Material", color=[0.3, 0.3, 0.32])])]),
        node("Garage", [_marketing()]),
        node("Canvas", [
            comp("Canvas"),
            comp("LevelEngine", LoadingPanel="Canvas/LoadingPanel",
                 loadingScript="Canvas/LoadingPanel"),
        ], [_main_screen(), _garage_screen()] + _gold_screens() + [
            _not_enough_gold(), loading_panel("Canvas")]),
    ]}
