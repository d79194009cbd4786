/*
 * Runs the quiz as a cycle: StartTest shuffles and picks the questions, NextQuestion shows the
 * current one, an answer button calls answer, and the engine later calls TrueAnswer or FalseAnswer
 * to show the outcome. currentIndex moves on a right verdict, so a wrong one leaves the same
 * question current. waiting turns away presses until the verdict, and the stale counters absorb
 * verdicts left over from a restarted run.
 */
#include "menus/test_system.h"

#include <algorithm>
#include <string>
#include <utility>

#include "garage/marketing.h"
#include "menus/test_system_answer.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "profile/database.h"

namespace citybus {

void TestSystem::show(const Ref<SceneObject>& o, bool on) {
  if (o) o->setActive(on);
}

void TestSystem::showLabel(bool on) {
  if (QuestionLabel) QuestionLabel->object().setActive(on);
}

void TestSystem::onStart() { StartTest(); }

void TestSystem::StartTest() {
  _questions.clear();
  for (size_t i = 0; i < object().childCount(); ++i) _questions.emplace_back(&object().child(i));
  show(falseMenu, false);
  show(trueMenu, false);
  show(winMenu, false);
  showLabel(false);
  HideAll();
  currentIndex = 0;
  // The delayed call is not cancelled but counted by kind. Restarting after a right press makes
  // staleRight_ 1; the old TrueAnswer takes it back to 0 and does nothing else.
  if (waiting) {
    ++(pendingRight_ ? staleRight_ : staleWrong_);
    waiting = false;
  }

  Random& random = engine().random();
  // Shuffles from the back: with 4 questions, slots 3, 2 and 1 are drawn in turn and slot 0 keeps
  // the rest. The drawn index must stay below n, or the first swap could run past the end.
  for (size_t n = _questions.size(); n >= 2; --n)
    std::swap(_questions[random.range(0, static_cast<int>(n))], _questions[n - 1]);

  const int available = static_cast<int>(_questions.size());
  if (available == 0) {
    questions.clear();
    log::warning("TestSystem on \"" + object().name() + "\": there are no questions to ask");
    return;
  }
  // available is at least 1 here, which keeps the bounds of clamp in order. With 6 questions, 10
  // becomes 6 and 0 becomes 1.
  const int count = std::clamp(QuestionCount, 1, available);
  if (count != QuestionCount)
    log::warning("TestSystem on \"" + object().name() + "\": QuestionCount " +
                 std::to_string(QuestionCount) + " with " + std::to_string(available) +
                 " questions; asking " + std::to_string(count));
  questions.assign(_questions.begin(), _questions.begin() + count);
  NextQuestion();
}

void TestSystem::NextQuestion() {
  if (currentIndex < 0 || currentIndex >= static_cast<int>(questions.size())) return;
  show(trueMenu, false);
  show(questions[currentIndex], true);
  // Follows the showing of the question, whose answers find their images when first activated;
  // tint does nothing without one.
  ResetButtons();
  if (QuestionLabel)
    QuestionLabel->text =
        std::to_string(currentIndex + 1) + " / " + std::to_string(questions.size());
  showLabel(true);
}

void TestSystem::ResetButtons() {
  for (TestSystemTrueAnswer* a : object().getComponentsInChildren<TestSystemTrueAnswer>())
    a->tint(neutralTint());
  for (TestSystemFalseAnswer* a : object().getComponentsInChildren<TestSystemFalseAnswer>())
    a->tint(neutralTint());
}

void TestSystem::HideAll() {
  for (const Ref<SceneObject>& q : _questions) show(q, false);
}

bool TestSystem::answer(bool right) {
  if (waiting) return false;
  waiting = true;
  pendingRight_ = right;
  engine().invoke(*this, right ? "TrueAnswer" : "FalseAnswer", right ? kRightDelay : kWrongDelay);
  return true;
}

bool TestSystem::dropStale(bool right) {
  int& stale = right ? staleRight_ : staleWrong_;
  if (stale == 0) return false;
  --stale;
  return true;
}

void TestSystem::TrueAnswer() {
  if (dropStale(true)) return;
  HideAll();
  ++currentIndex;
  // In a run of 3, the third right answer takes currentIndex from 2 to 3, which wins and makes
  // further NextQuestion calls do nothing.
  if (currentIndex == static_cast<int>(questions.size()))
    Win();
  else
    show(trueMenu, true);
  waiting = false;
  showLabel(false);
}

void TestSystem::FalseAnswer() {
  if (dropStale(false)) return;
  HideAll();
  show(falseMenu, true);
  waiting = false;
  showLabel(false);
}

void TestSystem::Win() {
  show(winMenu, true);
  Database& profile = Database::Instance();
  profile.AddGold(Gold);
  if (gain) gain->text = std::to_string(Gold);
  if (market)
    market->UpdateGoldText();
  else
    log::warning("TestSystem on \"" + object().name() +
                 "\": market is not set, so the gold labels wait for their next refresh");
}

}  // namespace citybus
