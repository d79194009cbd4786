/*
 * Brings up SDL, the window and the OpenGL context in that order, and turns the first required
 * step that fails into a one-line reason. A failed `open` cleans up nothing itself: the members
 * record how far it came, and the destructor releases just that. The size, full-screen and swap
 * methods hand `window_` straight to SDL, so they belong after a successful `open`.
 */
#include "frontend/window.h"

#include <SDL.h>
#include <epoxy/gl.h>

#include "platform/log.h"

namespace citybus {

// Runs in the reverse order of creation, as the context needs its window and both need SDL.
// SDL_Quit also closes the controller and sensor subsystems.
Window::~Window() {
  if (context_) SDL_GL_DeleteContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  if (sdlStarted_) SDL_Quit();
}

std::optional<std::string> Window::open(const WindowOptions& options) {
  // SDL would otherwise keep the screen saver away and grab the compositor's bypass.
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
  SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
  // A desktop's display only: without one, SDL would take over the console's screen.
  if (!SDL_getenv("SDL_VIDEODRIVER")) {
    bool x11 = SDL_getenv("DISPLAY"), wayland = SDL_getenv("WAYLAND_DISPLAY");
    if (!x11 && !wayland) return std::string("no display (neither DISPLAY nor WAYLAND_DISPLAY is set)");
    // With both variables set, Wayland is tried first and X11 after it. A driver named in
    // SDL_VIDEODRIVER skips this choice altogether.
    SDL_SetHint(SDL_HINT_VIDEODRIVER, wayland ? (x11 ? "wayland,x11" : "wayland") : "x11");
  }
  if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("no display (") + SDL_GetError() + ")";
  // Set before anything else can fail, so that the destructor shuts SDL down after an early return
  // too.
  sdlStarted_ = true;
  // Controllers and sensors are welcome but never required.
  if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0)
    log::info(std::string("no game controllers: ") + SDL_GetError());
  if (SDL_InitSubSystem(SDL_INIT_SENSOR) != 0)
    log::info(std::string("no sensors: ") + SDL_GetError());

  // These attributes apply only to what is created afterwards, so they have to come before
  // SDL_CreateWindow.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
  Uint32 flags = SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED,
                             SDL_WINDOWPOS_CENTERED, options.width, options.height, flags);
  if (!window_) return std::string("cannot open a window (") + SDL_GetError() + ")";
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) return std::string("no OpenGL 3.3 core context (") + SDL_GetError() + ")";
  SDL_GL_MakeCurrent(window_, context_);
  // Needs the context made current above. The version is ten times the major plus the minor
  // number: 3.3 is 33, 4.6 is 46.
  if (epoxy_gl_version() < 33)
    return "OpenGL " + std::to_string(epoxy_gl_version() / 10) + "." +
           std::to_string(epoxy_gl_version() % 10) + " is too old; 3.3 is needed";
  // A refusal is not fatal, and is logged only when vsync was asked for.
  if (SDL_GL_SetSwapInterval(options.vsync ? 1 : 0) != 0 && options.vsync)
    log::info(std::string("no vsync: ") + SDL_GetError());
  return std::nullopt;
}

// On a high-DPI display this can exceed the width asked for: 1280 at a scale of 2 gives 2560.
int Window::width() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return w;
}

int Window::height() const {
  int w = 0, h = 0;
  SDL_GL_GetDrawableSize(window_, &w, &h);
  return h;
}

void Window::toggleFullscreen() {
  // The desktop flag contains the plain full-screen bit, so either kind of full screen counts and
  // is left.
  bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
  SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
}

void Window::swap() { SDL_GL_SwapWindow(window_); }

}  // namespace citybus
