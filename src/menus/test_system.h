#pragma once
// The quiz: the direct children of its object are the questions, each holding answer buttons
// of which one carries TestSystemTrueAnswer and the others TestSystemFalseAnswer. A run asks
// `QuestionCount` of them in an order shuffled with the engine's generator, one at a time
// with an "i / N" label. A right answer tints itself green and, 0.3 s of game time later,
// shows the right panel (or, after the last question, the win panel, which pays `Gold`); a
// wrong one tints itself red and the right answer green and, 3 s later, shows the wrong panel
// with the same question still current. Answer presses wait for the verdict of the last one.

#include <vector>

#include "garage/marketing.h"
#include "platform/math.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class TestSystem : public Component {
 public:
  static constexpr float kRightDelay = 0.3f, kWrongDelay = 3.0f;

  int Gold = 0;
  // Questions in a run; held to between 1 and the number of questions.
  int QuestionCount = 1;
  Ref<SceneObject> trueMenu, falseMenu, winMenu;
  // The garage, whose gold labels show the quiz's pay.
  Ref<Marketing> market;
  Ref<Text> gain;
  Ref<Text> QuestionLabel;
  // An answer tint's alpha is 1 - opacity.
  float opacity = 0.6f;

  // Run-time state, never read from a scene file.
  // Every question, shuffled; the run's questions in the order asked; the one asked now.
  std::vector<Ref<SceneObject>> _questions;
  std::vector<Ref<SceneObject>> questions;
  int currentIndex = 0;
  // From an answer press until its verdict.
  bool waiting = false;

  void onStart() override;

  // A new run; a verdict still pending from the last run is dropped when it falls due.
  void StartTest();
  // Shows the current question; nothing once the run is finished.
  void NextQuestion();
  void ResetButtons();
  void HideAll();
  void TrueAnswer();
  void FalseAnswer();
  void Win();

  // An answer press: false while a verdict is pending; otherwise schedules the verdict.
  bool answer(bool right);
  Color neutralTint() const { return {0, 0, 0, 1 - opacity}; }
  Color rightTint() const { return {0, 1, 0, 1 - opacity}; }
  Color wrongTint() const { return {1, 0, 0, 1 - opacity}; }

  static void describe(TypeBuilder<TestSystem>& t) {
    t.name("TestSystem");
    t.field("Gold", &TestSystem::Gold);
    t.field("QuestionCount", &TestSystem::QuestionCount);
    t.field("trueMenu", &TestSystem::trueMenu);
    t.field("falseMenu", &TestSystem::falseMenu);
    t.field("winMenu", &TestSystem::winMenu);
    t.field("market", &TestSystem::market);
    t.field("gain", &TestSystem::gain);
    t.field("QuestionLabel", &TestSystem::QuestionLabel);
    t.field("opacity", &TestSystem::opacity);
    t.op("StartTest", &TestSystem::StartTest);
    t.op("NextQuestion", &TestSystem::NextQuestion);
    t.op("ResetButtons", &TestSystem::ResetButtons);
    t.op("HideAll", &TestSystem::HideAll);
    t.op("TrueAnswer", &TestSystem::TrueAnswer);
    t.op("FalseAnswer", &TestSystem::FalseAnswer);
    t.op("Win", &TestSystem::Win);
  }

 private:
  static void show(const Ref<SceneObject>& o, bool on);
  void showLabel(bool on);
  // Whether a verdict falling due belongs to a run that StartTest has ended.
  bool dropStale(bool right);

  bool pendingRight_ = false;
  // Verdicts of ended runs still to fall due, right and wrong. Delayed calls of one kind fall
  // due in the order they were made, so the first ones of a kind are the stale ones.
  int staleRight_ = 0, staleWrong_ = 0;
};

}  // namespace citybus
