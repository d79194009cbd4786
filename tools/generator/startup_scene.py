"""The start-up scene, the first one loaded. At first start the consent screen covers the game
content until the player accepts; the content is the splash, which after its 3 s switches the
ads on and opens the menu. The event-system check, the connectivity probe, the cross-promotion
manager and the analytics come with the scene; the manager and the analytics survive into the
menu, as the ad layer does."""

from .ad_screens import ads_object
from .nodes import button, click_sound, comp, layout, node, panel_image, text
from .options_panel import dil
from .promotion import promotion_manager

# Where the privacy policy can be read, and what the probe pings: our own placeholders (the
# policy's address opens in a browser only in a window that is online).
PRIVACY_POLICY_LINK = "https://citybus.invalid/privacy"
PING_ADDRESS = "127.0.0.1"

CONSENT_TEXT = ("This game shows ads, and its ad networks may use your device's identifier. "
                "Please read our privacy policy and accept it to play.")


def startup_scene():
    # The event-system check comes first, so that its dispatcher is made before the rest of the
    # scene is created.
    return {"objects": [
        node("EventSystemCheck", [comp("EventSystemChecker")]),
        node("Main Camera", [comp("Camera")], tag="MainCamera", position=[0, 1, -10]),
        _game(),
        _consent(),
        ads_object(),
        node("Analytics", [comp("Analytics")]),
        node("Probe", [comp("InternetChecker", pingAddress=PING_ADDRESS)]),
        promotion_manager(),
        dil(),
        click_sound(),
    ]}


def _game():
    """What the consent reveals: the splash, which leaves for the menu and starts the ads."""
    return node("Game", [comp("Canvas"), comp("SplashPanel", Ads="Ads")], [
        node("Background", [layout((0, 0), (1, 1)), comp("Image", sprite="loading_background")]),
        text("Title", "CITY BUS", ((0.1, 0.5), (0.9, 0.7)), 72),
        text("Tagline", "Drive the city's routes, stop at every stop and keep to the time.",
             ((0.1, 0.36), (0.9, 0.48)), 26),
        # The ads' label, shown briefly as the splash opens.
        text("AdLabel", "ADVERT", ((0.86, 0.9), (0.98, 0.97)), 18, (1, 0.85, 0.1, 1),
             extra=[comp("DisableAdUi")]),
    ], active=False)


def _consent():
    """The consent screen over the content; it hides itself once the player has accepted."""
    def consent_button(name, label, rect, op):
        return button(name, label, rect, "Consent", "PrivacyPolicy", op)
    return node("Consent", [
        comp("Canvas", sortOrder=20),
        comp("PrivacyPolicy", Game="Game", PrivacyPolicyLink=PRIVACY_POLICY_LINK),
    ], [
        node("Background", [layout((0, 0), (1, 1)), comp("Image", sprite="loading_background")]),
        node("Panel", [layout((0.15, 0.12), (0.85, 0.88)), panel_image()], [
            text("Title", "PRIVACY POLICY", ((0.05, 0.8), (0.95, 0.95)), 40),
            text("Body", CONSENT_TEXT, ((0.08, 0.42), (0.92, 0.78)), 24),
            consent_button("Policy", "READ THE PRIVACY POLICY", ((0.2, 0.26), (0.8, 0.38)),
                           "OnClickPrivayButton"),
            consent_button("Quit", "QUIT", ((0.12, 0.06), (0.42, 0.2)), "OnClickQuitButton"),
            consent_button("Accept", "ACCEPT", ((0.58, 0.06), (0.88, 0.2)),
                           "OnClickContinueButton"),
        ]),
    ])
