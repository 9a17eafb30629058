// The window's reaction to app events, on SDL's dummy video driver: focus and background
// pause the clocks, quit ends the run, and the design frame is what input sees.
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/ui_kit.h"
#include "platform/ui_widgets.h"

namespace p8 {
namespace {

class WindowEvents : public ::testing::Test {
 protected:
  void SetUp() override {
    AppOptions o;
    o.mode = RunMode::Window;
    app_ = std::make_unique<App>(o);
    ASSERT_TRUE(RenderSystem::get().ensureTarget());
    if (!RenderSystem::get().window()) GTEST_SKIP() << "no window on this video driver";
  }
  void send(Uint32 type, Uint8 windowEvent = 0) {
    SDL_Event e{};
    e.type = type;
    e.window.event = windowEvent;
    Input::get().handleEvent(e);
    app_->frame();
  }
  std::unique_ptr<App> app_;
};

TEST_F(WindowEvents, LosingFocusOrGoingToTheBackgroundPausesTheClocks) {
  app_->frame();
  send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_LOST);
  EXPECT_TRUE(app_->paused());
  const double t = app_->clocks().unscaledTime;
  app_->frame();
  EXPECT_EQ(app_->clocks().unscaledTime, t);
  send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_FOCUS_GAINED);
  EXPECT_FALSE(app_->paused());
  send(SDL_APP_DIDENTERBACKGROUND);
  EXPECT_TRUE(app_->paused());
  send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_MINIMIZED);
  send(SDL_APP_DIDENTERFOREGROUND);
  EXPECT_TRUE(app_->paused()) << "still minimised";
  send(SDL_WINDOWEVENT, SDL_WINDOWEVENT_RESTORED);
  EXPECT_FALSE(app_->paused());
}

TEST_F(WindowEvents, QuitEventEndsTheRun) {
  send(SDL_QUIT);
  EXPECT_TRUE(app_->quitRequested());
}

TEST_F(WindowEvents, TheFrameIsTheDesignSizeAndWindowPointsMapIntoIt) {
  EXPECT_EQ(Screen::width(), kDesignWidth);
  EXPECT_EQ(Screen::height(), kDesignHeight);
  Window* w = RenderSystem::get().window();
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w->sdlWindow(), &ww, &wh);
  // The window's centre is the frame's centre, whatever the window's size.
  const Vec2 c = w->windowToScreen(ww / 2.f, wh / 2.f);
  EXPECT_NEAR(c.x, 640, 2);
  EXPECT_NEAR(c.y, 360, 2);
}

// F11 on and off: after each switch, a click at the place a button is drawn (the design frame
// letterboxed into the window as the display shows it) presses that button. Under a desktop with
// no window manager (xvfb) the window keeps its size unless the game sizes it; the test runs
// there too (ctest's WindowX11 entry).
TEST_F(WindowEvents, FullScreenOnAndOffKeepsTheDrawingAndThePointerTogether) {
  Window& w = *RenderSystem::get().window();
  Canvas& c = ui::canvas("Canvas");
  // Small and far from the frame's origin: a wrong scale misses it by far more than its size.
  Button& b =
      ui::button(&c.object(), "Corner", "OK", ui::palette::kGreen, {1, 0}, {80, 60}, {-100, 80});
  int clicks = 0;
  b.onClick.addListener([&clicks] { ++clicks; });
  auto settle = [&] {
    for (int i = 0; i < 30; ++i) {
      app_->frame();
      SDL_Delay(5);
    }
  };
  auto pressF11 = [&] {
    SDL_Event k{};
    k.type = SDL_KEYDOWN;
    k.key.state = SDL_PRESSED;
    k.key.keysym.sym = SDLK_F11;
    k.key.windowID = SDL_GetWindowID(w.sdlWindow());
    SDL_PushEvent(&k);
    settle();
  };
  // The button's middle, (1280 - 100, 80) in the frame from its bottom-left corner, in window
  // points of a window of the given size.
  auto clickAt = [&](int ww, int wh) {
    const float s = std::min(float(ww) / kDesignWidth, float(wh) / kDesignHeight);
    const float x = (ww - kDesignWidth * s) / 2 + (kDesignWidth - 100) * s;
    const float y = (wh - kDesignHeight * s) / 2 + (kDesignHeight - 80) * s;
    for (Uint32 type : {Uint32(SDL_MOUSEBUTTONDOWN), Uint32(SDL_MOUSEBUTTONUP)}) {
      SDL_Event e{};
      e.type = type;
      e.button.windowID = SDL_GetWindowID(w.sdlWindow());
      e.button.button = SDL_BUTTON_LEFT;
      e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
      e.button.x = int(x);
      e.button.y = int(y);
      SDL_PushEvent(&e);  // through SDL, which maps window points into the frame
      app_->frame();
      app_->frame();
    }
  };
  settle();
  int ww0 = 0, wh0 = 0;
  SDL_GetWindowSize(w.sdlWindow(), &ww0, &wh0);
  clickAt(ww0, wh0);
  ASSERT_EQ(clicks, 1) << "windowed, before any switch";

  pressF11();
  EXPECT_TRUE(w.fullScreen());
  SDL_Rect display{};
  ASSERT_EQ(SDL_GetDisplayBounds(SDL_GetWindowDisplayIndex(w.sdlWindow()), &display), 0);
  clickAt(display.w, display.h);
  EXPECT_EQ(clicks, 2) << "full screen";

  pressF11();
  EXPECT_FALSE(w.fullScreen());
  int ww = 0, wh = 0;
  SDL_GetWindowSize(w.sdlWindow(), &ww, &wh);
  EXPECT_EQ(ww, ww0);
  EXPECT_EQ(wh, wh0);
  clickAt(ww0, wh0);
  EXPECT_EQ(clicks, 3) << "windowed again";
}

}  // namespace
}  // namespace p8
