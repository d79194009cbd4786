// The daily reward panel and the quiz of the game's menu scene, as a player meets them.

#include <set>
#include <string>
#include <vector>

#include "catalogue/game_configs.h"
#include "garage/daily_reward_system.h"
#include "garage/marketing.h"
#include "menus/test_system.h"
#include "menus/test_system_answer.h"
#include "platform/scene_file.h"
#include "rewards.h"
#include "vehicle_extras/car_is_special.h"

namespace rewards {
namespace {

// Runs against the content in CITYBUS_CONTENT_DIR, so expectations are read from the scene's own
// fields where these may vary, such as the day rewards, the question count and the quiz gold.
class RewardsContent : public Rewards {
 protected:
  RewardsContent() : Rewards(CITYBUS_CONTENT_DIR) {}
  // Loads the menu, passes the first-run screen and waits for the main screen.
  void openMenu() {
    // Tests call this twice to act as a second visit. The first-run screen is pressed away only if
    // it is there, so both visits take the same path. ASSERT_TRUE needs a function returning void,
    // which is why the helper hands nothing back.
    open(GameConfigs::MainMenuScene);
    if (find("FirstRun/FirstScreen")) press("FirstRun/FirstScreen/Start");
    ASSERT_TRUE(engine->runUntil([&] { return find("Canvas/MainScreen") != nullptr; }, 3));
  }
  // The true argument also finds the component on an inactive object, which is needed because the
  // panel may be hidden when a test asks for it. The result is dereferenced unchecked, so a scene
  // holding the component must be open.
  DailyRewardSystem& reward() { return *engine->world().findObjectOfType<DailyRewardSystem>(true); }
  TestSystem& quiz() { return *engine->world().findObjectOfType<TestSystem>(true); }
  // The path of the right answer, or of a wrong one, of the question showing.
  std::string answer(bool right) {
    // Questions are the children of the quiz's object and the one being asked is the active one.
    // Answers are told apart by their component rather than by name or position, so the order of
    // the answers in the scene does not matter. For a wrong answer the first match is taken.
    SceneObject& q = quiz().object();
    for (size_t i = 0; i < q.childCount(); ++i) {
      SceneObject& asked = q.child(i);
      if (!asked.activeSelf()) continue;
      for (size_t j = 0; j < asked.childCount(); ++j) {
        SceneObject& a = asked.child(j);
        if (right ? a.getComponent<TestSystemTrueAnswer>() != nullptr
                  : a.getComponent<TestSystemFalseAnswer>() != nullptr)
          return "Canvas/QuizPanel/Quiz/" + asked.name() + "/" + a.name();
      }
    }
    // Reached when no question is active, or when the active one has no answer of the wanted kind.
    return "<no question showing>";
  }
};

TEST_F(RewardsContent, TheDailyRewardPanelIsWiredAndGrantsASpecialBusOfTheCatalogue) {
  open(GameConfigs::MainMenuScene);
  DailyRewardSystem& r = reward();
  ASSERT_EQ(r.buttons.size(), 5u);
  // Index i stands for day i + 1, so buttons[0] must be Day1 and buttons[4] Day5. A swapped pair
  // would light the wrong day.
  for (size_t i = 0; i < r.buttons.size(); ++i) {
    ASSERT_TRUE(r.buttons[i]) << "button " << i;
    EXPECT_EQ(r.buttons[i]->object().name(), "Day" + std::to_string(i + 1));
  }
  EXPECT_TRUE(r.market);
  // Only four days pay gold; the fifth gives the bus named by big_reward, checked next.
  for (int gold : {r.day1_reward, r.day2_reward, r.day3_reward, r.day4_reward}) EXPECT_GT(gold, 0);
  // A negative ID means the name is not in the catalogue. This stops the test before the bus is
  // instantiated from that name.
  ASSERT_GE(GameConfigs::GetBusID(r.big_reward), 0) << r.big_reward;
  SceneObject* bus = engine->content().instantiate(r.big_reward);
  ASSERT_NE(bus, nullptr);
  EXPECT_NE(bus->getComponentInChildren<CarIsSpecial>(true), nullptr)
      << "the garage must not sell the daily reward's bus";
}

TEST_F(RewardsContent, AFreshProfilePaysDayOneOnThePanelAndTheGoldLabel) {
  openMenu();
  ASSERT_TRUE(find("Canvas/DailyReward"));
  const int day1 = reward().day1_reward;
  // The gold is paid by the time the panel shows, before any day is pressed: the 2000 of a new
  // profile plus day one. Pressing the day only closes the panel.
  EXPECT_EQ(profile().Gold(), 2000 + day1);
  EXPECT_EQ(text("Canvas/MainScreen/Gold"), std::to_string(2000 + day1) + "$");
  EXPECT_EQ(text("Canvas/DailyReward/Day1/Amount"), std::to_string(day1) + "$");
  press("Canvas/DailyReward/Day2");
  EXPECT_TRUE(find("Canvas/DailyReward")) << "a day not paid today does nothing";
  press("Canvas/DailyReward/Day1");
  EXPECT_FALSE(find("Canvas/DailyReward"));

  // The second visit keeps the profile of the first, so the day counts as paid and the total must
  // not grow.
  openMenu();
  EXPECT_FALSE(find("Canvas/DailyReward")) << "nothing more to pay today";
  EXPECT_EQ(profile().Gold(), 2000 + day1);
}

TEST_F(RewardsContent, EveryQuestionHasOneRightAnswerAmongFour) {
  open(GameConfigs::MainMenuScene);
  SceneObject& q = quiz().object();
  EXPECT_GE(q.childCount(), 15u);
  // Collects the question texts. insert gives false in its second member when the text is already
  // there, which catches the same question entered under two object names.
  std::set<std::string> asked;
  for (size_t i = 0; i < q.childCount(); ++i) {
    SceneObject& question = q.child(i);
    SCOPED_TRACE(question.name());
    EXPECT_EQ(question.getComponentsInChildren<TestSystemTrueAnswer>(true).size(), 1u);
    EXPECT_EQ(question.getComponentsInChildren<TestSystemFalseAnswer>(true).size(), 3u);
    auto* text = question.findChild("Question");
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(asked.insert(text->getComponent<Text>()->text).second) << "asked twice";
  }
}

TEST_F(RewardsContent, AQuizFromTheMainScreenPaysItsGoldWhenEveryAnswerIsRight) {
  openMenu();
  const int gold = profile().Gold();
  press("Canvas/MainScreen/Quiz");
  ASSERT_TRUE(find("Canvas/QuizPanel"));
  const int count = quiz().QuestionCount;
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / " + std::to_string(count));

  // A wrong answer first: the same question comes back after Retry.
  const std::string first = answer(true);
  press(answer(false));
  // The extra 0.1 carries the clock past the delay, so the verdict has landed and its panel can be
  // pressed.
  engine->runFor(TestSystem::kWrongDelay + 0.1f);
  press("Canvas/QuizPanel/Wrong/Retry");
  EXPECT_FALSE(find("Canvas/QuizPanel/Wrong"));
  EXPECT_EQ(answer(true), first);

  // Starts from 1 although a question was already answered, because a wrong answer does not
  // advance the run.
  for (int i = 1; i <= count; ++i) {
    SCOPED_TRACE("question " + std::to_string(i));
    EXPECT_EQ(text("Canvas/QuizPanel/Label"), std::to_string(i) + " / " + std::to_string(count));
    press(answer(true));
    engine->runFor(TestSystem::kRightDelay + 0.1f);
    // The last right answer leads to the Win panel instead, so there is no Next to press after it.
    if (i < count) press("Canvas/QuizPanel/Right/Next");
  }
  ASSERT_TRUE(find("Canvas/QuizPanel/Win"));
  EXPECT_EQ(profile().Gold(), gold + quiz().Gold);
  EXPECT_EQ(text("Canvas/QuizPanel/Win/Gain"), std::to_string(quiz().Gold));
  // The label takes a "$" after the number, while the Gain text above is the bare number.
  EXPECT_EQ(text("Canvas/MainScreen/Gold"), std::to_string(gold + quiz().Gold) + "$");

  press("Canvas/QuizPanel/Win/Retry");
  EXPECT_EQ(text("Canvas/QuizPanel/Label"), "1 / " + std::to_string(count));
  press("Canvas/QuizPanel/Close");
  EXPECT_FALSE(find("Canvas/QuizPanel"));
}

}  // namespace
}  // namespace rewards
