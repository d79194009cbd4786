// The quiz, answered by pressing its buttons by name: the questions of a run, the verdicts and
// their delays on the game clock, the panels, the pay and the gold label.

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "menus/test_system.h"
#include "menus/test_system_answer.h"
#include "rewards.h"

namespace rewards {
namespace {

using Strings = std::vector<std::string>;

// The object that carries the TestSystem; its children are the questions, and their children the
// answers.
constexpr const char* kQuiz = "Canvas/QuizPanel/Quiz";
// Tints as "r g b a" to two places; at the default opacity of 0.6 a tint's alpha is 0.4.
std::string shade(Color c) {
  // Four channels from 0 to 1 take four characters each, with three spaces and the terminator: 20
  // bytes, well inside the buffer.
  char out[40];
  std::snprintf(out, sizeof out, "%.2f %.2f %.2f %.2f", c.r, c.g, c.b, c.a);
  return out;
}
// Comparing text rounded to two places keeps small float errors in the colours from failing a
// test.
const std::string kNeutral = "0.00 0.00 0.00 0.40", kRight = "0.00 1.00 0.00 0.40",
                  kWrong = "1.00 0.00 0.00 0.40";

class Quiz : public Rewards {
 protected:
  void openQuiz() { open("Quiz"); }
  TestSystem& quiz() { return *engine->world().findObjectOfType<TestSystem>(true); }

  // The names of the questions showing.
  Strings showing() {
    Strings out;
    SceneObject& q = quiz().object();
    for (size_t i = 0; i < q.childCount(); ++i)
      if (q.child(i).activeSelf()) out.push_back(q.child(i).name());
    return out;
  }
  // The panels showing, of "True", "False" and "Win".
  Strings panels() {
    // The order is fixed by this list, not by the scene. Comparing the whole result with {"True"}
    // therefore also proves that the other two panels are hidden.
    Strings out;
    for (const char* p : {"True", "False", "Win"})
      if (find(std::string("Canvas/QuizPanel/") + p)) out.push_back(p);
    return out;
  }
  // The path of an answer of the question showing: its right one, or its first wrong one.
  std::string answerPath(bool right) {
    // Unless exactly one question is showing, current() gives a placeholder that names no object,
    // q is null and the loop is skipped.
    SceneObject* q = find(std::string(kQuiz) + "/" + current());
    for (size_t i = 0; q && i < q->childCount(); ++i) {
      SceneObject& a = q->child(i);
      if (right ? a.getComponent<TestSystemTrueAnswer>() != nullptr
                : a.getComponent<TestSystemFalseAnswer>() != nullptr)
        return std::string(kQuiz) + "/" + q->name() + "/" + a.name();
    }
    return "<no answer>";
  }
  std::string current() {
    // With none or several showing, the count goes into the returned text, so a failed comparison
    // tells what was on screen.
    Strings s = showing();
    return s.size() == 1 ? s[0] : "<" + std::to_string(s.size()) + " questions showing>";
  }
  std::string tint(const std::string& path) {
    SceneObject* o = find(path);
    return o ? shade(o->getComponent<Image>()->color) : "<hidden>";
  }
  // Every answer tint of the question showing.
  Strings tints() {
    Strings out;
    SceneObject* q = find(std::string(kQuiz) + "/" + current());
    // Children without an Image are passed over, so comparing with four neutral tints also checks
    // that the question has four tinted answers.
    for (size_t i = 0; q && i < q->childCount(); ++i)
      if (auto* image = q->child(i).getComponent<Image>()) out.push_back(shade(image->color));
    return out;
  }
  // Answers the question showing right and waits for the verdict.
  void answerRight() {
    press(answerPath(true));
    engine->runFor(TestSystem::kRightDelay + 0.05f);
  }
  // Reads the questions drawn for the current run, in asking order, and not all those in the
  // scene.
  Strings questionOrder() {
    Strings out;
    for (const Ref<SceneObject>& q : quiz().questions) out.push_back(q->name());
    return out;
  }
};

TEST_F(Quiz, ARunAsksOneQuestionAtATimeWithItsProgress) {
  openQuiz();
  EXPECT_EQ(showing().size(), 1u);
  EXPECT_EQ(panels(), Strings{});
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / 3");
  EXPECT_EQ(tints(), Strings(4, kNeutral));
}

TEST_F(Quiz, ARightAnswerShowsTheRightPanelAfterItsDelayAndNextAsksTheNextQuestion) {
  openQuiz();
  const std::string first = current();
  const std::string right = answerPath(true);
  press(right);
  EXPECT_EQ(tint(right), kRight);
  // The two waits bracket the delay: nothing may show 0.05 before it, and the verdict must be
  // there 0.05 after it.
  engine->runFor(TestSystem::kRightDelay - 0.05f);
  EXPECT_EQ(current(), first);
  EXPECT_EQ(panels(), Strings{});
  engine->runFor(0.1f);
  EXPECT_EQ(showing(), Strings{});
  EXPECT_EQ(panels(), Strings{"True"});
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "<hidden>");

  press("Canvas/QuizPanel/True/Next");
  EXPECT_EQ(panels(), Strings{});
  EXPECT_NE(current(), first);
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "2 / 3");
  EXPECT_EQ(tints(), Strings(4, kNeutral));
}

TEST_F(Quiz, AWrongAnswerShowsTheRightOneAndTheWrongPanelAfterItsDelayThenAsksAgain) {
  openQuiz();
  const std::string first = current();
  const std::string wrong = answerPath(false), right = answerPath(true);
  press(wrong);
  EXPECT_EQ(tint(wrong), kWrong);
  // A wrong press also lights the right answer, so two tints change at once.
  EXPECT_EQ(tint(right), kRight);
  engine->runFor(TestSystem::kWrongDelay - 0.05f);
  EXPECT_EQ(current(), first);
  EXPECT_EQ(panels(), Strings{});
  engine->runFor(0.1f);
  EXPECT_EQ(showing(), Strings{});
  EXPECT_EQ(panels(), Strings{"False"});

  press("Canvas/QuizPanel/False/Retry");
  EXPECT_EQ(panels(), Strings{});
  EXPECT_EQ(current(), first);
  // The progress stays at the first question, since only a right answer moves the run on.
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / 3");
  EXPECT_EQ(tints(), Strings(4, kNeutral));
}

TEST_F(Quiz, PressesWhileAVerdictIsPendingAreIgnored) {
  struct Case {
    bool first, second;
    const char* panel;
    float verdictAt;
  };
  // Right then right is not a case, as a question has a single right answer.
  for (const Case& k : {Case{true, false, "True", TestSystem::kRightDelay},
                        Case{false, true, "False", TestSystem::kWrongDelay},
                        Case{false, false, "False", TestSystem::kWrongDelay}}) {
    SCOPED_TRACE(std::string(k.first ? "right" : "wrong") + ", then " +
                 (k.second ? "right" : "wrong"));
    // Each case needs a fresh run, because the one before ends with its verdict panel up.
    restartEngine(1);
    openQuiz();
    const std::string right = answerPath(true);
    SceneObject* q = find(std::string(kQuiz) + "/" + current());
    Strings wrongs;
    for (size_t i = 0; i < q->childCount(); ++i)
      if (q->child(i).getComponent<TestSystemFalseAnswer>())
        wrongs.push_back(std::string(kQuiz) + "/" + q->name() + "/" + q->child(i).name());
    press(k.first ? right : wrongs[0]);
    press(k.second ? right : wrongs[1]);
    // An ignored wrong press must leave its button neutral. The right button proves nothing here:
    // it turns green after either first press.
    if (!k.second) {
      EXPECT_EQ(tint(wrongs[1]), kNeutral);
    }
    EXPECT_EQ(tint(right), kRight);
    engine->runFor(k.verdictAt + 0.05f);
    EXPECT_EQ(panels(), Strings{k.panel});
    // Waits long enough for a verdict started by the second press to show itself, had that press
    // been accepted.
    engine->runFor(TestSystem::kWrongDelay);
    EXPECT_EQ(panels(), Strings{k.panel}) << "a second verdict came";
  }
}

TEST_F(Quiz, AFinishedRunPaysOnceAndTheGoldLabelShowsIt) {
  openQuiz();
  const int gold = profile().Gold();
  // Two of the three questions are answered here and the third below, since the last one leads to
  // Win and has no Next of its own to press.
  for (int i = 0; i < 2; ++i) {
    answerRight();
    ASSERT_EQ(panels(), Strings{"True"});
    press("Canvas/QuizPanel/True/Next");
  }
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "3 / 3");
  answerRight();
  EXPECT_EQ(panels(), Strings{"Win"});
  EXPECT_EQ(profile().Gold(), gold + 250);
  EXPECT_EQ(text("Canvas/QuizPanel/Win/Gain"), "250");
  EXPECT_EQ(text("Canvas/Gold"), std::to_string(gold + 250) + "$");

  // Next on the finished run asks nothing more.
  press("Canvas/QuizPanel/Win/Next");
  // Gives any verdict wrongly started by that press time to land before the gold is compared
  // again.
  engine->runFor(TestSystem::kWrongDelay);
  EXPECT_EQ(showing(), Strings{});
  EXPECT_EQ(profile().Gold(), gold + 250);

  press("Canvas/QuizPanel/Win/Again");
  EXPECT_EQ(panels(), Strings{});
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / 3");
}

TEST_F(Quiz, TheSameSeedAsksTheSameQuestionsInTheSameOrder) {
  restartEngine(7);
  openQuiz();
  const Strings seven = questionOrder();
  restartEngine(7);
  openQuiz();
  EXPECT_EQ(questionOrder(), seven);
  restartEngine(8);
  openQuiz();
  // Three questions drawn in order from four allow 4 * 3 * 2 = 24 orders, so two seeds can agree
  // by chance. After a change to how questions are drawn, this pair of seeds may need choosing
  // again.
  EXPECT_NE(questionOrder(), seven);
}

TEST_F(Quiz, AQuestionCountOutsideTheQuestionsIsHeldToThem) {
  // Each pair is the count set and the count asked: 0 is raised to 1, 4 fits the scene's four
  // questions, and 9 is cut to 4.
  for (const auto& [count, asked] : {std::pair{0, 1}, std::pair{4, 4}, std::pair{9, 4}}) {
    SCOPED_TRACE("QuestionCount " + std::to_string(count));
    restartEngine(1);
    // load leaves the scene before its first frame, so the count can be changed before the run
    // starts in runFrame.
    load("Quiz");
    quiz().QuestionCount = count;
    engine->runFrame();
    Strings order = questionOrder();
    EXPECT_EQ(order.size(), static_cast<size_t>(asked));
    // std::unique finds only neighbouring duplicates, so the names must be sorted first.
    std::sort(order.begin(), order.end());
    EXPECT_EQ(std::unique(order.begin(), order.end()), order.end()) << "a question asked twice";
    EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / " + std::to_string(asked));
    // The log names QuestionCount only when the value had to be changed. The case of 4 follows one
    // that logs, so it also relies on restartEngine clearing the log.
    EXPECT_EQ(log::contains("QuestionCount"), count != asked);
  }
}

TEST_F(Quiz, WithoutQuestionsNothingStarts) {
  load("Quiz");
  SceneObject& q = quiz().object();
  while (q.childCount() > 0) q.child(0).setParent(nullptr);
  engine->runFrame();
  EXPECT_EQ(quiz().questions.size(), 0u);
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "<hidden>");
  EXPECT_TRUE(log::contains("there are no questions to ask"));
  // Asking for the next question with no run started must not count as finishing one: no Win panel
  // appears.
  quiz().NextQuestion();
  EXPECT_EQ(panels(), Strings{});
}

TEST_F(Quiz, ANewRunDropsTheVerdictStillPending) {
  openQuiz();
  press(answerPath(false));
  engine->runFor(1);
  // Starts over one second into the wrong verdict's delay, while that verdict is still waiting.
  quiz().StartTest();
  engine->runFrame();
  // Answered right just before the old wrong verdict falls due: only the new verdict lands.
  engine->runFor(TestSystem::kWrongDelay - 1 - 0.2f);
  const std::string asked = current();
  press(answerPath(true));
  // Now about 0.05 before the old due time and 0.15 after the right press. The next wait passes
  // the old due time and ends 0.35 after the press, so kRightDelay has to lie between 0.15 and
  // 0.35 for these checks to hold.
  engine->runFor(0.15f);
  EXPECT_EQ(panels(), Strings{});
  EXPECT_EQ(current(), asked);
  engine->runFor(0.2f);
  EXPECT_EQ(panels(), Strings{"True"});
  engine->runFor(TestSystem::kWrongDelay);
  EXPECT_EQ(panels(), Strings{"True"});
}

TEST_F(Quiz, AWrongAnswerWithoutARightOneToShowIsStillJudged) {
  load("Quiz");
  SceneObject& q = quiz().object();
  while (q.childCount() > 0) q.child(0).setParent(nullptr);
  // The question is made under the quiz and the answer under the question before the components
  // are added, so the answer already has a question to search.
  SceneObject& only = engine->world().create("Only", &q);
  SceneObject& answer = engine->world().create("A", &only);
  // The Image carries the tint read below, and the Button makes the answer pressable.
  answer.addComponent<Image>();
  answer.addComponent<Button>();
  answer.addComponent<TestSystemFalseAnswer>();
  // Checked before any frame runs: the missing right answer is reported as soon as the component
  // is added.
  EXPECT_TRUE(log::contains("its question has no right answer"));
  engine->runFrame();
  press(std::string(kQuiz) + "/Only/A");
  EXPECT_EQ(tint(std::string(kQuiz) + "/Only/A"), kWrong);
  // With no right answer to light, the wrong one is still tinted and its verdict still falls after
  // the usual delay.
  engine->runFor(TestSystem::kWrongDelay + 0.05f);
  EXPECT_EQ(panels(), Strings{"False"});
}

}  // namespace
}  // namespace rewards
