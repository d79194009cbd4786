"""The quiz panel of the menu, opened from the main screen: the quiz, whose direct children are
its questions (a text and four answers in a two-by-two grid, the right one in a place of its
own for each question), the progress label, the right, wrong and win panels and a close
button."""

from .nodes import binding, bound_button, button, comp, layout, modal, node, panel_image, text
from .quiz_questions import QUESTIONS

PANEL = "Canvas/QuizPanel"
QUIZ = PANEL + "/Quiz"
DARK = (0.1, 0.1, 0.1, 1)
GOLD_COLOUR = (1, 0.85, 0.1, 1)

QUIZ_GOLD = 500
QUESTIONS_PER_RUN = 5

# Where each question's right answer sits among its four (A, B, C, D).
RIGHT_PLACES = [1, 3, 0, 2, 2, 0, 3, 1, 0, 2, 1, 3, 3, 1, 2, 0]


_ANSWER_RECTS = [((0.04, 0.3), (0.48, 0.48)), ((0.52, 0.3), (0.96, 0.48)),
                 ((0.04, 0.08), (0.48, 0.26)), ((0.52, 0.08), (0.96, 0.26))]


def _question(i, entry):
    asked, right, wrongs = entry
    answers = list(wrongs)
    answers.insert(RIGHT_PLACES[i], right)
    buttons = []
    for place, answer in enumerate(answers):
        kind = "TestSystemTrueAnswer" if place == RIGHT_PLACES[i] else "TestSystemFalseAnswer"
        b = bound_button("ABCD"[place], answer[0], _ANSWER_RECTS[place], [])
        b["components"].append(comp(kind))
        # The quiz tints its answers dark; light letters read on every tint.
        b["children"][0]["components"][1]["color"] = [1, 1, 1, 1]
        buttons.append(b)
    return node("Q%02d" % (i + 1), [layout((0, 0), (1, 1))], [
        text("Question", asked[0], ((0.04, 0.55), (0.96, 0.82)), 28),
    ] + buttons)


def _verdict_panel(name, title, buttons, extra=()):
    return node(name, [layout((0.2, 0.2), (0.8, 0.8)), panel_image(),
                       comp("ShowHide")], [
        text("Title", title, ((0.05, 0.7), (0.95, 0.92)), 40),
        *extra,
        *buttons,
    ], active=False)


def quiz_panel():
    assert len(RIGHT_PLACES) >= len(QUESTIONS)
    next_question = binding(QUIZ, "TestSystem", "NextQuestion")
    # It takes every press while it is up, beside its window too.
    return modal("QuizPanel", ((0.08, 0.06), (0.92, 0.94)), [comp("ShowHide")], [
        text("Title", "QUIZ", ((0.3, 0.88), (0.7, 0.98)), 36),
        node("Quiz", [
            layout((0, 0), (1, 0.86)),
            comp("TestSystem", Gold=QUIZ_GOLD, QuestionCount=QUESTIONS_PER_RUN,
                 trueMenu=PANEL + "/Right", falseMenu=PANEL + "/Wrong", winMenu=PANEL + "/Win",
                 market="Garage", gain=PANEL + "/Win/Gain", QuestionLabel=PANEL + "/Label"),
        ], [_question(i, q) for i, q in enumerate(QUESTIONS)]),
        text("Label", "1 / %d" % QUESTIONS_PER_RUN, ((0.04, 0.88), (0.2, 0.98)), 28),
        _verdict_panel("Right", "RIGHT!", [
            bound_button("Next", "NEXT", ((0.35, 0.08), (0.65, 0.3)), [next_question]),
        ]),
        _verdict_panel("Wrong", "WRONG!", [
            bound_button("Retry", "RETRY", ((0.35, 0.08), (0.65, 0.3)),
                         [binding(PANEL + "/Wrong", "ShowHide", "Hide"), next_question]),
        ]),
        _verdict_panel("Win", "WELL DONE!", [
            bound_button("Retry", "RETRY", ((0.1, 0.08), (0.45, 0.3)),
                         [binding(QUIZ, "TestSystem", "StartTest")]),
            button("Close", "CLOSE", ((0.55, 0.08), (0.9, 0.3)), PANEL, "ShowHide", "Hide"),
        ], extra=[
            text("YouWon", "YOU WON", ((0.05, 0.52), (0.95, 0.66)), 28),
            text("Gain", str(QUIZ_GOLD), ((0.3, 0.34), (0.7, 0.5)), 36, GOLD_COLOUR),
        ]),
        button("Close", "CLOSE", ((0.82, 0.88), (0.98, 0.98)), PANEL, "ShowHide", "Hide"),
    ], active=False)
