#include "frontend/front_end.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include <chrono>

#include "frontend/ad_view.h"
#include "frontend/frame_stats.h"
#include "frontend/gl_textures.h"
#include "frontend/input_feed.h"
#include "frontend/interface_renderer.h"
#include "frontend/png_file.h"
#include "frontend/scene_renderer.h"
#include "frontend/sound_out.h"
#include "platform/ad_display.h"
#include "platform/application.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/network_policy.h"
#include "platform/scene_manager.h"
#include "platform/store.h"
#include "platform/ui.h"

namespace citybus {

namespace {
double now() {
  using namespace std::chrono;
  return duration<double>(steady_clock::now().time_since_epoch()).count();
}
}  // namespace

FrontEnd::FrontEnd(Engine& engine, FrontEndOptions options)
    : engine_(engine), options_(std::move(options)), showStats_(options_.showStats) {}

// The graphics objects go before the window that holds their context.
FrontEnd::~FrontEnd() {
  sound_.reset();
  input_.reset();
  interface_.reset();
  scene_.reset();
  textures_.reset();
}

std::optional<std::string> FrontEnd::open() {
  if (auto why = window_.open(options_.window)) return why;
  textures_ = std::make_unique<GlTextures>(engine_.options().contentDir);
  interface_ = std::make_unique<InterfaceRenderer>(engine_, *textures_);
  if (!interface_->init(window_)) return std::string("the interface cannot start");
  // The window shows the loading picture at once, while the shaders build and the first scene
  // loads, rather than nothing.
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.handle(), &w, &h);
  glViewport(0, 0, window_.width(), window_.height());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  interface_->drawLoading(static_cast<float>(w), static_cast<float>(h));
  window_.swap();
  scene_ = std::make_unique<SceneRenderer>(engine_, engine_.options().contentDir, *textures_);
  if (!scene_->init()) return std::string("the scene's shaders do not build (see the log)");
  input_ = std::make_unique<InputFeed>(engine_);
  stats_ = std::make_unique<FrameStats>();
  sound_ = std::make_unique<SoundOut>(engine_);
  // A browser would reach beyond this machine, which only an online run may.
  engine_.service<Application>().setSystemOpener(engine_.service<NetworkPolicy>().online());
  lastTick_ = now();
  return std::nullopt;
}

void FrontEnd::pollEvents() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.handle(), &w, &h);
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    interface_->processEvent(e);
    if (e.type == SDL_QUIT) quit_ = true;
    if (e.type == SDL_APP_WILLENTERBACKGROUND ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_MINIMIZED))
      engine_.applicationPaused(true);
    if (e.type == SDL_APP_DIDENTERFOREGROUND ||
        (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_RESTORED))
      engine_.applicationPaused(false);
    if (interface_->ads().covered()) {
      if (e.type == SDL_MOUSEBUTTONDOWN && e.button.button == SDL_BUTTON_LEFT) {
        interface_->ads().press(static_cast<float>(e.button.x), static_cast<float>(e.button.y),
                                static_cast<float>(w), static_cast<float>(h));
        continue;
      }
      if (e.type == SDL_KEYDOWN && e.key.keysym.sym == SDLK_ESCAPE) {
        engine_.service<AdDisplay>().close();
        continue;
      }
      if (e.type == SDL_FINGERDOWN) continue;
    }
    if (e.type == SDL_KEYDOWN && !e.key.repeat) {
      switch (e.key.keysym.sym) {
        case SDLK_F11: window_.toggleFullscreen(); continue;
        case SDLK_F3: showStats_ = !showStats_; continue;
        default: break;
      }
    }
    input_->event(e, static_cast<float>(w), static_cast<float>(h));
  }
}

void FrontEnd::runScript() {
  if (!options_.script) return;
  const auto& steps = options_.script->steps;
  double seconds = engine_.clock().unscaledTime();
  while (nextStep_ < steps.size()) {
    const InputStep& s = steps[nextStep_];
    bool due = s.frame >= 0 ? frames_ >= s.frame : seconds >= s.seconds;
    if (!due) return;
    if (s.kind == InputStep::Kind::Click && !click(s, seconds)) return;
    ++nextStep_;
    waitingSince_ = -1;
    switch (s.kind) {
      case InputStep::Kind::Click: break;
      case InputStep::Kind::Tap:
        pressAt(s.x, s.y);
        input_->release(s.x, s.y);
        break;
      case InputStep::Kind::Key: input_->key(s.name, s.x != 0); break;
      case InputStep::Kind::Hold: input_->setScripted(s.name, s.x); break;
    }
  }
}

namespace {

// Whether `a` is `b`, or one lies inside the other (a button's label, a panel's button).
bool related(const SceneObject* a, const SceneObject* b) {
  for (const SceneObject* at = a; at; at = at->parent())
    if (at == b) return true;
  for (const SceneObject* at = b; at; at = at->parent())
    if (at == a) return true;
  return false;
}

}  // namespace

// Pressed where a person would: the centre of the element as last drawn. An element that is
// not on the screen yet, or that something else covers there (a window still up, or a
// moment's cover as one goes), is waited for, holding back the steps after it, for up to
// kClickWait seconds; then the run has failed. True once the step is done with.
bool FrontEnd::click(const InputStep& s, double seconds) {
  // Nothing of the game can be pressed while an ad covers it.
  SceneObject* target = interface_->ads().covered() ? nullptr : engine_.world().find(s.name);
  const PlacedElement* placed = nullptr;
  for (const PlacedElement& e : engine_.service<Interface>().placed())
    if (target && e.object.get() == target) placed = &e;
  float x = 0, y = 0;
  const PlacedElement* top = nullptr;
  if (placed) {
    x = placed->rect.x + placed->rect.width / 2;
    y = placed->rect.y + placed->rect.height / 2;
    top = engine_.service<Interface>().hit(x, y);
    if (top && related(top->object.get(), target)) top = nullptr;
  }
  if (!placed || top) {
    if (waitingSince_ < 0) waitingSince_ = seconds;
    if (seconds - waitingSince_ < kClickWait) return false;
    const std::string where = options_.script->file + ":" + std::to_string(s.line) + ": ";
    if (top)
      log::error(where + "the element \"" + s.name + "\" stayed under \"" +
                 (top->object ? top->object->name() : std::string("?")) + "\"");
    else
      log::error(where + "no element \"" + s.name + "\" showed on the screen");
    failed_ = true;
    return true;
  }
  input_->press(x, y);
  input_->release(x, y);
  return true;
}

void FrontEnd::pressAt(float x, float y) {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.handle(), &w, &h);
  if (!interface_->ads().press(x, y, static_cast<float>(w), static_cast<float>(h)))
    input_->press(x, y);
}

void FrontEnd::draw() {
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.handle(), &w, &h);
  scene_->draw(window_.width(), window_.height());
  interface_->begin(static_cast<float>(w), static_cast<float>(h), input_->pointer());
  if (showStats_) stats_->draw();
  interface_->render();
}

bool FrontEnd::frame() {
  double start = now();
  pollEvents();
  runScript();
  input_->hold(interface_->ads().covered());
  input_->update();
  int w = 0, h = 0;
  SDL_GetWindowSize(window_.handle(), &w, &h);
  engine_.service<Overlay>().setScreenSize(static_cast<float>(w), static_cast<float>(h));

  double real = start - lastTick_;
  lastTick_ = start;
  float dt = options_.fixedFrameTime > 0
                 ? options_.fixedFrameTime
                 : static_cast<float>(std::min<double>(real, options_.maxFrameTime));
  double logicStart = now();
  engine_.runFrame(dt);
  double logicEnd = now();
  sound_->update(interface_->ads().covered());
  ++frames_;
  bool counted = options_.frames > 0 && frames_ >= options_.frames;
  bool last = quit_ || engine_.service<Application>().quitRequested() || counted ||
              (done_ && done_());
  // A step the frame count cut off was asked for and never happened: the run (a screenshot
  // above all) would not show what its script meant.
  if (last && counted && options_.script && nextStep_ < options_.script->steps.size()) {
    log::error(options_.script->file + ":" + std::to_string(options_.script->steps[nextStep_].line) +
               ": not played, the run ended after " + std::to_string(frames_) + " frames");
    failed_ = true;
  }
  // A scene made active at the end of this frame runs its start hooks only at the beginning
  // of the next, and what they create starts a frame later still: drawn now, it would show
  // unset (no bus, the hints its start hides). The window keeps the last picture until every
  // component of the new scene has started, for a few frames at most.
  long activations = engine_.scenes().activations();
  if (activations != drawnActivations_ && !last && engine_.world().startsPending() &&
      heldFrames_ < kMaxHeldFrames) {
    ++heldFrames_;
  } else {
    drawnActivations_ = activations;
    heldFrames_ = 0;
    show(last);
  }
  // The frame's own time, so that the read-out means the same with or without vsync waits;
  // the drawing includes the swap, where a software renderer does most of its work.
  double end = now();
  double physics = engine_.lastPhysicsSeconds();
  stats_->add(end - start, logicEnd - logicStart - physics, physics, end - logicEnd);
  return !last;
}

void FrontEnd::show(bool last) {
  draw();
  if (captureNext_ || (last && !options_.screenshot.empty())) captured_ = readFrame();
  captureNext_ = false;
  if (last && !options_.screenshot.empty()) {
    if (auto fault = writePng(options_.screenshot, *captured_)) {
      log::error("screenshot not written: " + *fault);
      failed_ = true;
    }
  }
  window_.swap();
}

void FrontEnd::presentEmpty() {
  glViewport(0, 0, window_.width(), window_.height());
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  window_.swap();
}

bool FrontEnd::run(std::function<bool()> done) {
  done_ = std::move(done);
  while (frame()) {
  }
  done_ = {};
  engine_.applicationQuits();
  return !failed_;
}

std::shared_ptr<Texture> FrontEnd::readFrame() const {
  int w = window_.width(), h = window_.height();
  std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadBuffer(GL_BACK);
  glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  // The graphics card counts rows from the bottom.
  std::vector<uint8_t> rows(pixels.size());
  size_t stride = static_cast<size_t>(w) * 4;
  for (int y = 0; y < h; ++y)
    std::copy_n(pixels.data() + (h - 1 - y) * stride, stride, rows.data() + y * stride);
  for (size_t i = 3; i < rows.size(); i += 4) rows[i] = 255;
  return std::make_shared<Texture>(w, h, std::move(rows));
}

}  // namespace citybus
