// The screenshot key and the unscaled shader clock.
#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "platform/app.h"
#include "platform/input.h"
#include "platform/render.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/time.h"
#include "shell/screen_capt.h"
#include "shell/unscaled_time.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

// "ScreenShot", a number 0..999 in decimal without leading zeros, ".png".
bool isShotName(const std::string& f) {
  const std::string pre = "ScreenShot", suf = ".png";
  if (f.size() <= pre.size() + suf.size() || !f.starts_with(pre) || !f.ends_with(suf)) return false;
  const std::string digits = f.substr(pre.size(), f.size() - pre.size() - suf.size());
  if (digits.size() > 3 || (digits.size() > 1 && digits[0] == '0')) return false;
  return std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

TEST(ScreenCapt, FileNameIsScreenShotThenTheNumberInDecimal) {
  struct Case {
    int n;
    const char* name;
  };
  for (const Case& c : {Case{0, "ScreenShot0.png"}, Case{7, "ScreenShot7.png"},
                        Case{40, "ScreenShot40.png"}, Case{999, "ScreenShot999.png"}})
    EXPECT_EQ(ScreenCapt::fileName(c.n), c.name);
}

class ScreenCaptKey : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("p8_pictures_" + std::to_string(::getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    setenv("XDG_PICTURES_DIR", dir_.c_str(), 1);
  }
  void TearDown() override {
    unsetenv("XDG_PICTURES_DIR");
    fs::remove_all(dir_);
  }
  std::vector<std::string> files() const {
    std::vector<std::string> out;
    for (auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename().string());
    return out;
  }
  fs::path dir_;
};

TEST_F(ScreenCaptKey, KeyOSavesANumberedShotInThePicturesFolderAndSurvivesLoads) {
  App app;  // headless: the shot is drawn off-screen
  SceneManager::registerScene("A", [] { SceneObject::create("a"); });
  SceneObject& o = SceneObject::create("ScreenCapt");
  auto& capt = o.addComponent<ScreenCapt>();
  app.runFrames(2);
  EXPECT_TRUE(files().empty());
  Input::get().injectKeyDown(SDLK_o);
  app.frame();
  ASSERT_EQ(files().size(), 1u);
  EXPECT_TRUE(isShotName(files()[0])) << files()[0];
  EXPECT_EQ(fs::path(capt.lastPath()).parent_path(), dir_);
  // Held down, it does not repeat; pressed again after a scene load, it shoots again.
  app.runFrames(3);
  EXPECT_EQ(files().size(), 1u);
  Input::get().injectKeyUp(SDLK_o);
  SceneManager::loadScene("A");
  app.runFrames(2);
  ASSERT_NE(SceneObject::find("ScreenCapt"), nullptr);
  const std::string first = capt.lastPath();
  Input::get().injectKeyDown(SDLK_o);
  app.frame();
  EXPECT_TRUE(fs::exists(capt.lastPath()));
  // Two presses, two files - one when both draws gave the same number.
  EXPECT_EQ(files().size(), first == capt.lastPath() ? 1u : 2u);
}

TEST(UnscaledTime, GrowsInRealSecondsWhateverTheTimeScale) {
  App app;
  SceneObject::create("fx").addComponent<UnscaledTime>();
  Time::setTimeScale(0);
  app.runFrames(60);  // the clock started when the component was made, before frame 1
  EXPECT_NEAR(Shader::getGlobalFloat("UnscaledTime"), 1.0f, 1e-4f);
  Time::setTimeScale(2);
  app.runFrames(30);
  EXPECT_NEAR(Shader::getGlobalFloat("UnscaledTime"), 1.5f, 1e-4f);
}

TEST(UnscaledTime, ASceneLoadResetsTheClockToZeroInTheNewScenesFirstFrame) {
  App app;
  SceneManager::registerScene("GameScene",
                              [] { SceneObject::create("fx").addComponent<UnscaledTime>(); });
  SceneManager::registerScene("MenuScene",
                              [] { SceneObject::create("fx").addComponent<UnscaledTime>(); });
  SceneManager::loadScene("MenuScene");
  app.runFrames(120);
  EXPECT_GT(Shader::getGlobalFloat("UnscaledTime"), 1.5f);
  SceneManager::loadScene("GameScene");
  app.frame();  // the load happens at the end of this frame
  app.frame();  // the new scene's first frame
  EXPECT_NEAR(Shader::getGlobalFloat("UnscaledTime"), 0.f, 1e-6f);
  app.runFrames(30);
  EXPECT_NEAR(Shader::getGlobalFloat("UnscaledTime"), 0.5f, 1e-4f);

  // One that is disabled when its scene loads counts from the load once enabled, not from 0.
  SceneManager::registerScene(
      "Late", [] { SceneObject::create("fx").addComponent<UnscaledTime>().setEnabled(false); });
  SceneManager::loadScene("Late");
  app.frame();  // loads "Late"
  app.runFrames(29);
  SceneObject::find("fx")->getComponent<UnscaledTime>()->setEnabled(true);
  app.frame();  // 30 frames after the load
  EXPECT_NEAR(Shader::getGlobalFloat("UnscaledTime"), 0.5f, 1e-4f);
}

}  // namespace
}  // namespace p8
