#include "platform/window.h"

#include <SDL_image.h>

#include <algorithm>

#include "platform/app.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/web.h"

namespace p8 {

namespace {
Window* gWindow = nullptr;  // the open window, for Screen
// The name of the game's desktop entry and AppStream component, without ".desktop".
constexpr const char* kDesktopId = "org.pocketeight.PocketEight";
}  // namespace

int Screen::width() { return kDesignWidth; }
int Screen::height() { return kDesignHeight; }
bool Screen::fullScreen() { return gWindow && gWindow->fullScreen(); }
void Screen::setFullScreen(bool on) {
  if (gWindow) gWindow->setFullScreen(on);
}
// Gives 160 without a window, when SDL cannot tell the density and when it reports zero, so the
// result is positive and a caller may divide by it.
float Screen::dpi() {
  float ddpi = 0;
  if (gWindow &&
      SDL_GetDisplayDPI(SDL_GetWindowDisplayIndex(gWindow->sdlWindow()), &ddpi, nullptr, nullptr) ==
          0 &&
      ddpi > 0)
    return ddpi;
  return 160.f;
}

std::string Window::whyNoDisplay() {
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
    return std::string("no display to open a window on (") + SDL_GetError() + ")";
  const char* driver = SDL_GetCurrentVideoDriver();
  const std::string name = driver ? driver : "";
  if (name != "offscreen" && name != "dummy") return {};
  const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
  if (asked && SDL_strcasestr(asked, name.c_str())) {
    SDL_Log("window: SDL_VIDEODRIVER=%s asks for no display; nothing is shown", asked);
    return {};
  }
  const char* x11 = SDL_getenv("DISPLAY");
  const char* wayland = SDL_getenv("WAYLAND_DISPLAY");
  if ((x11 && *x11) || (wayland && *wayland))
    return std::string("cannot reach the display (DISPLAY=") + (x11 ? x11 : "") +
           ", WAYLAND_DISPLAY=" + (wayland ? wayland : "") + ")";
  return "no display to open a window on (DISPLAY and WAYLAND_DISPLAY are unset)";
}

std::unique_ptr<Window> Window::open(const char* title) {
  // The desktop matches the window to its menu entry (and so its icon) by its class (X11)
  // or app id (Wayland). SDL reads both from the environment when video starts; a value the
  // user set is kept.
  SDL_setenv("SDL_VIDEO_X11_WMCLASS", kDesktopId, 0);
  SDL_setenv("SDL_VIDEO_WAYLAND_WMCLASS", kDesktopId, 0);
  if (!SDL_WasInit(SDL_INIT_VIDEO) && SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
    SDL_Log("window: no video (%s)", SDL_GetError());
    return nullptr;
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_ORIENTATIONS, "LandscapeLeft LandscapeRight");
  // Alt+Enter and F11 are ours; touch makes mouse events we ignore (see Input).
  SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
  std::unique_ptr<Window> w(new Window());
  // Start at the design size, or smaller on a small display, keeping 16:9.
  int width = kDesignWidth, height = kDesignHeight;
  SDL_Rect usable;
  if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0) {
    const float k = std::min({1.f, usable.w * 0.9f / width, usable.h * 0.9f / height});
    width = int(width * k);
    height = int(height * k);
  }
  w->window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
  if (!w->window_) {
    SDL_Log("window: cannot open (%s)", SDL_GetError());
    return nullptr;
  }
  SDL_SetWindowMinimumSize(w->window_, 320, 180);
  if (auto file = Resources::path("icons/app_128.png")) {
    if (SDL_Surface* icon = IMG_Load(file->c_str())) {
      SDL_SetWindowIcon(w->window_, icon);
      SDL_FreeSurface(icon);
    } else {
      SDL_Log("window: no icon (%s)", IMG_GetError());
    }
  }
  w->renderer_ =
      SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!w->renderer_) {
    SDL_Log("window: no accelerated renderer (%s); using the software one", SDL_GetError());
    w->renderer_ = SDL_CreateRenderer(w->window_, -1, SDL_RENDERER_SOFTWARE);
  }
  if (!w->renderer_) {
    SDL_Log("window: no renderer (%s)", SDL_GetError());
    SDL_DestroyWindow(w->window_);
    w->window_ = nullptr;
    return nullptr;
  }
  // Scaled to fit with bars, never stretched; input arrives in the same design pixels.
  w->fitFrame();
  SDL_RenderSetIntegerScale(w->renderer_, SDL_FALSE);
  gWindow = w.get();
  return w;
}

Window::~Window() {
  if (gWindow == this) gWindow = nullptr;
  // The renderer belongs to the window, so it goes first.
  if (renderer_) SDL_DestroyRenderer(renderer_);
  if (window_) SDL_DestroyWindow(window_);
}

bool Window::fullScreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Window::setFullScreen(bool on) {
  if (!window_ || on == fullScreen()) return;
  // SDL takes a switch as done when it asks for it: it sets the window's size to the display's
  // on the way in, and on the way out keeps that size until the desktop sends the old one
  // back. A desktop that resizes nothing (no window manager) leaves the window as it was, and
  // the frame would be drawn and the pointer read for a window of another size. So the window
  // is sized here, both ways: to the display before the switch, to its old place after it.
  if (on) {
    SDL_GetWindowPosition(window_, &windowed_.x, &windowed_.y);
    SDL_GetWindowSize(window_, &windowed_.w, &windowed_.h);
    SDL_Rect display;
    if (SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(window_), &display) == 0) {
      SDL_SetWindowPosition(window_, display.x, display.y);
      SDL_SetWindowSize(window_, display.w, display.h);
    }
  }
  if (SDL_SetWindowFullscreen(window_, on ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0)
    SDL_Log("window: fullscreen switch failed (%s)", SDL_GetError());
  if (!on && windowed_.w > 0 && windowed_.h > 0) {
    SDL_SetWindowSize(window_, windowed_.w, windowed_.h);
    SDL_SetWindowPosition(window_, windowed_.x, windowed_.y);
  }
  fitFrame();
}

void Window::fitFrame() {
  // Setting the logical size again works the letterbox out afresh from the output's size.
  if (renderer_) SDL_RenderSetLogicalSize(renderer_, kDesignWidth, kDesignHeight);
}

// SDL counts y downward and the design frame counts it upward, so the top edge, ly = 0, becomes
// kDesignHeight. Without a renderer only this flip is applied.
Vec2 Window::windowToScreen(float wx, float wy) const {
  float lx = wx, ly = wy;
  if (renderer_) SDL_RenderWindowToLogical(renderer_, int(wx), int(wy), &lx, &ly);
  return {lx, float(kDesignHeight) - ly};
}

void Window::updatePause() {
  // One flag is enough to pause: a window that regains focus while still in the background stays
  // paused.
  if (App::exists()) App::current().setPaused(!focused_ || minimized_ || background_);
}

void Window::handleEvent(const SDL_Event& e) {
  switch (e.type) {
    case SDL_QUIT:
      if (App::exists()) App::current().quit();
      break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
      background_ = true;
      updatePause();
      break;
    case SDL_APP_DIDENTERFOREGROUND:
      background_ = false;
      updatePause();
      break;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_FOCUS_LOST:
          focused_ = false;
          break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
          focused_ = true;
          break;
        case SDL_WINDOWEVENT_MINIMIZED:
          minimized_ = true;
          break;
        case SDL_WINDOWEVENT_HIDDEN:
          // The browser's tab went to the background (the page is hidden).
          if (Web::kBrowser) minimized_ = true;
          break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_SHOWN:
        case SDL_WINDOWEVENT_MAXIMIZED:
          minimized_ = false;
          break;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
          fitFrame();
          break;
        default:
          break;
      }
      updatePause();
      break;
    case SDL_KEYDOWN:
      if (e.key.repeat) break;
      if (e.key.keysym.sym == SDLK_F11 ||
          ((e.key.keysym.sym == SDLK_RETURN || e.key.keysym.sym == SDLK_KP_ENTER) &&
           (e.key.keysym.mod & KMOD_ALT)))
        toggleFullScreen();
      break;
    default:
      break;
  }
}

}  // namespace p8
