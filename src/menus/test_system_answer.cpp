/*
 * Ties answer buttons to their quiz: creation looks up the parts and binds the button, a press
 * asks TestSystem::answer whether it counts, and an accepted press tints images until the quiz
 * resets them.
 */
#include "menus/test_system_answer.h"

#include <string>

#include "menus/test_system.h"
#include "platform/log.h"

namespace citybus {

namespace {

// Finds the quiz, the button and the image of an answer, and binds the answer to its button.
template <class Answer>
void connect(Answer& a) {
  // Answer must have ts, btn and img members and an operation named "Answer". A missing part gives
  // a warning and leaves its reference null, which the later methods check where they use it.
  SceneObject& o = a.object();
  a.ts = o.template getComponentInParent<TestSystem>(true);
  a.btn = o.template getComponent<Button>();
  a.img = o.template getComponent<Image>();
  if (!a.ts) log::warning(a.type().name + " on \"" + o.name() + "\": no TestSystem above it");
  if (!a.img) log::warning(a.type().name + " on \"" + o.name() + "\": the object has no image");
  if (a.btn)
    a.btn->addBinding(a, "Answer");
  else
    log::warning(a.type().name + " on \"" + o.name() + "\": the object has no button");
}

}  // namespace

void TestSystemTrueAnswer::onCreate() { connect(*this); }

void TestSystemTrueAnswer::Answer() {
  // The quiz is asked first, so a press made while a verdict is pending leaves the colours as they
  // are.
  if (!ts || !ts->answer(true)) return;
  tint(ts->rightTint());
}

void TestSystemTrueAnswer::tint(Color c) {
  if (img) img->color = c;
}

void TestSystemFalseAnswer::onCreate() {
  connect(*this);
  SceneObject* question = object().parent();
  // Searched from the parent, because the right answer sits beside this button, not under it.
  auto* right = question ? question->getComponentInChildren<TestSystemTrueAnswer>() : nullptr;
  if (right) imgTrue = right->object().getComponent<Image>();
  if (!imgTrue)
    log::warning("TestSystemFalseAnswer on \"" + object().name() +
                 "\": its question has no right answer with an image to show");
}

void TestSystemFalseAnswer::Answer() {
  if (!ts || !ts->answer(false)) return;
  tint(ts->wrongTint());
  if (imgTrue) imgTrue->color = ts->rightTint();
}

void TestSystemFalseAnswer::tint(Color c) {
  if (img) img->color = c;
}

}  // namespace citybus
