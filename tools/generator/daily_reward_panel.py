"""The daily reward panel of the menu: five day buttons, each with its day and what it pays,
and a close button. It decides and pays when the menu starts; only the day paid is lit, and
pressing it (or the close button) puts the panel away. While it is up it dims the main screen
and takes its presses, so that a press beside the window presses nothing under it."""

from .nodes import binding, bound_button, button, comp, modal, text

PANEL = "Canvas/DailyReward"
# The missions' cards' deeper gold, which reads on the lit day's light card as on the dimmed.
GOLD_COLOUR = (0.75, 0.55, 0.0, 1)
DARK = (0.1, 0.1, 0.1, 1)
DIM = [0, 0, 0, 0.6]
# The window's place on the screen.
WINDOW = ((0.15, 0.2), (0.85, 0.8))

# Gold on days 1 to 4 of the cycle; day 5 grants the bus that the garage never sells.
DAY_GOLD = [250, 500, 750, 1000]
REWARD_BUS = "bus_direksiyonlu"


def _day_rect(i):
    width, gap, left = 0.16, 0.02, 0.06
    x = left + i * (width + gap)
    return ((round(x, 4), 0.3), (round(x + width, 4), 0.72))


def _day_button(i):
    pays = "%d$" % DAY_GOLD[i] if i < len(DAY_GOLD) else "BUS"
    return bound_button("Day%d" % (i + 1), None, _day_rect(i),
                        [binding(PANEL, "ShowHide", "Hide")], children=[
                            text("Day", "DAY %d" % (i + 1), ((0, 0.62), (1, 0.95)), 24, DARK),
                            text("Amount", pays, ((0, 0.1), (1, 0.5)), 28, GOLD_COLOUR),
                        ])


def daily_reward_panel():
    days = range(len(DAY_GOLD) + 1)
    return modal("DailyReward", WINDOW, [
        comp("ShowHide"),
        comp("DailyRewardSystem", big_reward=REWARD_BUS, market="Garage",
             buttons=["%s/Day%d" % (PANEL, i + 1) for i in days],
             **{"day%d_reward" % (i + 1): gold for i, gold in enumerate(DAY_GOLD)}),
    ], [
        text("Title", "DAILY REWARD", ((0.1, 0.8), (0.9, 0.95)), 36),
        *[_day_button(i) for i in days],
        # At the window's right, off the first-run screen's START, which a quick second press
        # would otherwise also give to this, and off the next window's CLOSE.
        button("Close", "CLOSE", ((0.72, 0.05), (0.96, 0.2)), PANEL, "ShowHide", "Hide"),
    ], dim=DIM)
