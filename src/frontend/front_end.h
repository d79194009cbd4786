#pragma once
// The desktop front end: a window in which a person plays. Each drawn frame runs one engine
// frame with the real frame time (capped, so that a stall does not become a burst of physics
// steps), then draws the scene and the interface, and feeds the keyboard, controllers, mouse
// and touches into the engine's input. Closing the window or the game's quit request ends the
// run at the end of its frame, after which the engine hears that the application quits (the
// store saves); a minimised window is the application's pause.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "frontend/input_script.h"
#include "frontend/window.h"
#include "platform/rendering.h"

namespace citybus {

class Engine;
class GlTextures;
class SceneRenderer;
class InterfaceRenderer;
class InputFeed;
class FrameStats;
class SoundOut;

struct FrontEndOptions {
  WindowOptions window;
  long frames = 0;               // ends after this many frames; 0 runs until closed
  std::string screenshot;        // a PNG file the last frame is written to
  std::optional<InputScript> script;
  float fixedFrameTime = 0;      // game seconds per frame instead of the real time (repeatable)
  float maxFrameTime = 0.1f;     // a longer real frame counts as this long
  bool showStats = false;        // the F3 read-out from the start
};

class FrontEnd {
 public:
  FrontEnd(Engine& engine, FrontEndOptions options);
  ~FrontEnd();
  FrontEnd(const FrontEnd&) = delete;
  FrontEnd& operator=(const FrontEnd&) = delete;

  // Opens the window and its drawing, interface and sound; a one-line reason when it cannot.
  std::optional<std::string> open();
  // Runs frames until the window closes, the frame count is reached or `done` holds; then
  // commits the store. Whether everything asked for worked (every script step, the
  // screenshot).
  bool run(std::function<bool()> done = {});
  // One frame; false once the run should end. A frame whose scene has not started yet is run
  // but not drawn (the window keeps the last picture), and a capture asked for waits for the
  // next frame drawn.
  bool frame();
  // A frame that only clears the window and shows it: the floor of what a frame costs here.
  void presentEmpty();

  long frameCount() const { return frames_; }
  // Keeps the pixels of the next frame drawn, for `captured`.
  void captureNextFrame() { captureNext_ = true; }
  // The pixels of the frame kept last (rows from the top), or null.
  std::shared_ptr<Texture> captured() const { return captured_; }
  InputFeed& input() { return *input_; }
  const FrameStats& stats() const { return *stats_; }
  SceneRenderer& sceneRenderer() { return *scene_; }
  Window& window() { return window_; }
  bool failed() const { return failed_; }

 private:
  void pollEvents();
  void runScript();
  bool click(const InputStep& step, double seconds);
  // A press of the pointer at a window pixel: to the full-screen ad while one shows, else to
  // the game.
  void pressAt(float x, float y);
  void draw();
  // Draws the frame, keeps or writes the capture asked for, and shows it.
  void show(bool last);
  std::shared_ptr<Texture> readFrame() const;

  Engine& engine_;
  FrontEndOptions options_;
  Window window_;
  std::unique_ptr<GlTextures> textures_;
  std::unique_ptr<SceneRenderer> scene_;
  std::unique_ptr<InterfaceRenderer> interface_;
  std::unique_ptr<InputFeed> input_;
  std::unique_ptr<FrameStats> stats_;
  std::unique_ptr<SoundOut> sound_;
  std::function<bool()> done_;
  static constexpr double kClickWait = 10;
  // Frames a newly active scene may take to start before it is drawn anyway.
  static constexpr int kMaxHeldFrames = 4;
  size_t nextStep_ = 0;
  double waitingSince_ = -1;
  long frames_ = 0;
  long drawnActivations_ = 0;  // the scene activations counted when a frame was last drawn
  int heldFrames_ = 0;
  double lastTick_ = 0;
  bool quit_ = false;
  bool failed_ = false;
  bool showStats_ = false;
  bool captureNext_ = false;
  std::shared_ptr<Texture> captured_;
};

}  // namespace citybus
