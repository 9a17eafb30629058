// The game window: resizable, high-DPI, landscape, drawing the design frame scaled to fit
// (letterboxed, never stretched), with a fullscreen toggle (F11, Alt+Enter). Losing focus
// or going to the background pauses the app's clocks until it comes back.
#pragma once

#include <SDL.h>

#include <memory>
#include <string>

#include "platform/math.h"

namespace p8 {

// Size of the drawing frame in screen points (the design resolution), and the window's state.
class Screen {
 public:
  static int width();
  static int height();
  static bool fullScreen();
  static void setFullScreen(bool on);
  // Dots per inch of the display, 160 when unknown (headless).
  static float dpi();
};

class Window {
 public:
  // Opens a window with a renderer; nullptr (logged) when no display can be used.
  static std::unique_ptr<Window> open(const char* title);
  // Starts SDL's video and says why no window could be seen: empty when there is a display,
  // or when SDL_VIDEODRIVER itself asks for a driver without one ("offscreen", "dummy").
  // SDL falls back to such a driver on its own when it reaches no display, and a window
  // opened there is never seen.
  static std::string whyNoDisplay();
  ~Window();
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* sdlWindow() const { return window_; }
  SDL_Renderer* sdlRenderer() const { return renderer_; }
  bool fullScreen() const;
  void setFullScreen(bool on);
  void toggleFullScreen() { setFullScreen(!fullScreen()); }
  // Window coordinates (SDL points) to screen points of the design frame.
  Vec2 windowToScreen(float wx, float wy) const;
  // Window and app events: focus, minimise, resize, fullscreen keys, quit.
  void handleEvent(const SDL_Event& e);
  bool focused() const { return focused_; }

 private:
  Window() = default;
  void updatePause();
  // Draws the design frame letterboxed into the output as it is now.
  void fitFrame();
  SDL_Window* window_ = nullptr;
  SDL_Rect windowed_{};  // the window's place and size before full screen
  SDL_Renderer* renderer_ = nullptr;
  bool focused_ = true;
  bool minimized_ = false;
  bool background_ = false;
};

}  // namespace p8
