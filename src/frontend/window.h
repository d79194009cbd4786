#pragma once
// The desktop window: an SDL2 window with an OpenGL 3.3 core context (functions through
// libepoxy), resizable, optionally full screen, with or without vsync.

#include <optional>
#include <string>

struct SDL_Window;

namespace citybus {

struct WindowOptions {
  int width = 1280;
  int height = 720;
  bool fullscreen = false;
  bool vsync = true;
  std::string title = "citybus";
};

class Window {
 public:
  Window() = default;
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Opens the window; a one-line reason when it cannot (no display, no OpenGL 3.3).
  std::optional<std::string> open(const WindowOptions& options);
  bool isOpen() const { return window_ != nullptr; }

  // The size of the drawable in pixels.
  int width() const;
  int height() const;
  void toggleFullscreen();
  void swap();

  SDL_Window* handle() const { return window_; }
  void* context() const { return context_; }

 private:
  SDL_Window* window_ = nullptr;
  void* context_ = nullptr;
  bool sdlStarted_ = false;
};

}  // namespace citybus
