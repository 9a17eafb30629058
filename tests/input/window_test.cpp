// The window's reaction to app events, on SDL's dummy video driver: focus and background
// pause the clocks, quit ends the run, and the design frame is what input sees.
#include "platform/window.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"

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

}  // namespace
}  // namespace p8
