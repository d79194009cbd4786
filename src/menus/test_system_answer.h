#pragma once
// The answer buttons of a quiz question. Each finds, when its object first becomes active, its
// quiz (the TestSystem above it), its button, to which it binds its own `Answer`, and its
// image, which shows its tint. A wrong answer also finds the image of the question's right
// answer, to tint it green.

#include "platform/scene.h"
#include "platform/ui.h"

namespace citybus {

class TestSystem;

class TestSystemTrueAnswer : public Component {
 public:
  // Run-time state, found at creation: the quiz above, the button and image of this object.
  Ref<TestSystem> ts;
  Ref<Button> btn;
  Ref<Image> img;

  void onCreate() override;
  // The press: a right answer, unless a verdict is pending.
  void Answer();
  void tint(Color c);

  static void describe(TypeBuilder<TestSystemTrueAnswer>& t) {
    t.name("TestSystemTrueAnswer");
    t.op("Answer", &TestSystemTrueAnswer::Answer);
  }
};

class TestSystemFalseAnswer : public Component {
 public:
  // Run-time state, found at creation: the quiz above, the button and image of this object.
  Ref<TestSystem> ts;
  Ref<Button> btn;
  Ref<Image> img;
  // The image of the first active right answer under this button's parent.
  Ref<Image> imgTrue;

  void onCreate() override;
  // The press: a wrong answer, unless a verdict is pending.
  void Answer();
  void tint(Color c);

  static void describe(TypeBuilder<TestSystemFalseAnswer>& t) {
    t.name("TestSystemFalseAnswer");
    t.op("Answer", &TestSystemFalseAnswer::Answer);
  }
};

}  // namespace citybus
