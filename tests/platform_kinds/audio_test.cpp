/*
 * Checks how sound sources play, end, loop and stop, and how the listener counts the playing ones
 * and holds the overall volume. The tests advance a source by running engine frames, 30 of which
 * move it by half a second at pitch 1. The listener belongs to the engine, so its count and volume
 * are checked across destroyed sources and scene loads.
 */
#include <gtest/gtest.h>

#include "platform/audio.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/scene_manager.h"

using namespace citybus;

namespace {

class Audio : public ::testing::Test {
 protected:
  // A length of 0 stands for a clip whose length is not known, which has no end of its own.
  AudioSource& horn(float clipLength) {
    auto& s = engine.world().create("Horn").addComponent<AudioSource>();
    s.clip = "horn";
    s.clipLength = clipLength;
    return s;
  }
  Engine engine;
};

TEST_F(Audio, AClipThatDoesNotLoopEndsOnItsOwn) {
  struct Case { const char* what; float pitch; bool loop; int frames; bool playing; };
  // With 60 frames to the second, the half-second clip ends after 30 frames: 25 fall short and 31
  // are past it. At pitch 2 it lasts 15 frames, so 16 are enough. At pitch 0 the position does not
  // move, so the end is not reached.
  const Case cases[] = {
      {"before its end", 1, false, 25, true},
      {"at its end", 1, false, 31, false},
      {"twice as fast", 2, false, 16, false},
      {"looping", 1, true, 100, true},
      {"held at pitch 0", 0, false, 100, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AudioSource& s = horn(0.5f);
    s.pitch = c.pitch;
    s.loop = c.loop;
    s.play();
    engine.runFrames(c.frames);
    EXPECT_EQ(s.isPlaying(), c.playing);
    // Holds for the looping case too: 100 frames are about 1.67 s, so the position must have
    // wrapped.
    EXPECT_LT(s.time(), 0.5f);
    engine.world().destroy(s.object());
  }
  engine.runFrame();
  EXPECT_EQ(engine.service<AudioListener>().playingCount(), 0u);
}

TEST_F(Audio, PlayStartsAgainFromTheBeginningAndStopEnds) {
  AudioSource& s = horn(0);
  s.play();
  engine.runFrames(30);
  EXPECT_NEAR(s.time(), 0.5f, 1e-4);
  s.play();
  EXPECT_EQ(s.time(), 0);
  EXPECT_EQ(engine.service<AudioListener>().playingCount(), 1u);
  engine.runFrames(600);  // a clip of unknown length plays until it is stopped
  EXPECT_TRUE(s.isPlaying());
  s.stop();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_EQ(engine.service<AudioListener>().playingCount(), 0u);
}

TEST_F(Audio, SoundGoesOnWhileTheGameClockIsHeld) {
  AudioSource& s = horn(1);
  s.play();
  engine.clock().setTimeScale(0);
  engine.runFrames(30);
  EXPECT_NEAR(s.time(), 0.5f, 1e-4);
}

TEST_F(Audio, OnlyALiveSourcePlaysAndSwitchingItOffStopsIt) {
  AudioSource& s = horn(1);
  s.setEnabled(false);
  log::clear();
  s.play();
  EXPECT_FALSE(s.isPlaying());
  EXPECT_TRUE(log::contains("cannot play"));

  s.setEnabled(true);
  s.play();
  s.object().setActive(false);
  EXPECT_FALSE(s.isPlaying());

  // Set after the object was first switched on, so it is the second activation that starts the
  // clip.
  s.playOnAwake = true;
  s.object().setActive(true);
  EXPECT_TRUE(s.isPlaying());

  engine.world().destroy(s.object());
  engine.runFrames(2);
  EXPECT_EQ(engine.service<AudioListener>().playingCount(), 0u);
}

TEST(AudioListener, TheVolumeIsAFractionAndOutlastsSceneLoads) {
  EngineOptions options;
  options.contentDir = CITYBUS_FIXTURE_DIR "/platform_kinds";
  Engine engine(options);
  auto& listener = engine.service<AudioListener>();
  const float in[] = {0.5f, 2, -1};
  const float out[] = {0.5f, 1, 0};
  for (int i = 0; i < 3; ++i) {
    listener.setVolume(in[i]);
    EXPECT_EQ(listener.volume(), out[i]) << "volume " << in[i];
  }

  ASSERT_TRUE(engine.scenes().loadNow("Menu"));
  auto* music = engine.world().find("Music")->getComponent<AudioSource>();
  ASSERT_NE(music, nullptr);
  EXPECT_TRUE(music->isPlaying());  // it plays on awake
  EXPECT_EQ(music->volume(), 0.5f);
  ASSERT_TRUE(engine.scenes().loadNow("Bus"));
  EXPECT_EQ(listener.playingCount(), 0u);
  // The last volume set was -1, held as 0, and it has come through two loads.
  EXPECT_EQ(engine.service<AudioListener>().volume(), 0);
}

}  // namespace
