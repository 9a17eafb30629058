// Entry point of the game binary: reads the command line, opens the app in the chosen run
// mode, loads the first scene and runs frames until the window closes or a limit is reached.
#include <SDL.h>
#include <SDL_image.h>
#include <sys/resource.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/app.h"
#include "platform/audio.h"
#include "platform/input.h"
#include "platform/json_text.h"
#include "platform/log_file.h"
#include "platform/render.h"
#include "platform/resources.h"
#include "platform/scenes.h"
#include "platform/services.h"
#include "platform/store.h"
#include "platform/web.h"
#include "platform/window.h"
#include "scenes/game_automation.h"
#include "shell/screen_capt.h"

#ifndef P8_VERSION
#define P8_VERSION "unknown"
#endif
#include "scenes/level_bot.h"
#include "scenes/run_services.h"
#include "scenes/scenario_runner.h"
#include "shell/ad_manager.h"

namespace p8 {
// Scene builders (src/scenes/). Each registers its scenes by name in the current app.
void registerShowcaseScene();
}  // namespace p8

namespace {

using namespace p8;

// The result of parse(), which main() then completes: a scenario may fill in the level and scene
// that the command line left open. Negative frames or seconds mean no limit, which works because
// parse() rejects negative values. An empty string counts as an option not given.
struct CommandLine {
  RunMode mode = RunMode::Window;
  std::string scene;
  long frames = -1;     // quit after this many frames
  double seconds = -1;  // quit after this much real time (virtual time headless)
  std::string screenshot;
  std::string store;
  std::string dataDir;
  std::uint64_t seed = 0;
  bool stats = false;
  bool banner = false;
  // More options go here (and in parse() and kUsage), e.g. the level to open.
  p8::GameAutomation game;          // --level, --level-file, --dump-state
  std::string scenario;             // --scenario FILE
  std::optional<p8::BotSkill> bot;  // --bot SKILL
};

constexpr const char* kUsage =
    "Usage: pocket-eight [options]\n"
    "\n"
    "Runs the game in a window. For automation:\n"
    "  --headless          no window, no drawing, silent audio, a virtual clock of 1/60 s per\n"
    "                      frame: the same inputs give the same frames\n"
    "  --offscreen         draw with the software renderer into an off-screen frame (no\n"
    "                      display needed); silent audio, real clock\n"
    "  --scene NAME        start in this scene instead of the splash (SplashScene, MenuScene,\n"
    "                      GameScene; Showcase is the engine's demonstration)\n"
    "  --frames N          quit after N frames\n"
    "  --seconds S         quit after S seconds (real seconds; virtual ones headless)\n"
    "  --screenshot FILE   write the last frame as PNG to FILE when quitting (headless: that\n"
    "                      one frame is drawn off-screen)\n"
    "  --store FILE        keep progress and settings in this store file\n"
    "  --data-dir DIR      read levels, textures, sounds and fonts from DIR\n"
    "  --seed N            seed of the game's random numbers (default 0)\n"
    "  --stats             print frame times (median, 99th percentile) and peak memory\n"
    "  --version           print the version\n"
    "  --banner            show the advertisement banner along the bottom of the screen\n"
    "  --scenario FILE     play the scripted scenario in FILE (docs/scenarios.md) and exit with\n"
    "                      0 when it passes, 1 when a check fails, 2 for a bad script\n"
    "  --bot SKILL         let the bot play the level (with --level or --level-file) to its\n"
    "                      end: SKILL is strong, average or AIM,POWER (degrees and percent\n"
    "                      of noise); prints \"bot: {...}\" and exits with 0 when it won, 1\n"
    "                      when it lost, 2 when it got stuck; --seed seeds its noise\n"
    "  --help              show this text\n"
    "\n"
    "Keys: F11 or Alt+Enter toggles fullscreen; O saves a screenshot; Escape is the back key.\n";

// The whole text has to be a number: "12x" stores 12 in out but returns false, because p stops at
// the x. An empty text, a leading space and a plus sign fail as well, since from_chars skips none
// of them.
bool parseNumber(std::string_view s, long& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// The overload for the seed. For an unsigned type from_chars takes no minus sign, so "-1" is
// refused and does not wrap round to a huge seed.
bool parseNumber(std::string_view s, std::uint64_t& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// A finite number of seconds >= 0: "inf" would never end a run that asked to end, and NaN
// fails the comparison.
// Decimal only: no leading space, no hexadecimal ("0x10" is not 16 seconds).
// (strtod on a checked text: the browser's library has no floating-point from_chars.)
bool parseSeconds(const std::string& s, double& out) {
  if (s.empty() || s.find_first_not_of("0123456789.eE+-") != std::string::npos) return false;
  if (s[0] == '+' || s[0] == 'e' || s[0] == 'E') return false;
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  return end == s.c_str() + s.size() && std::isfinite(out) && out >= 0;
}

// Where this run would read and write, for --help.
void printFolders() {
  const std::string log = LogFile::defaultPath();
  std::printf(
      "\nFolders:\n  data         %s\n  store        %s\n  screenshots  %s\n"
      "  log          %s (the run before: .1)\n"
      "P8_DATA_DIR, P8_STORE and P8_LOG name other ones.\n",
      Resources::dataDir().c_str(), Store::defaultPath().c_str(), ScreenCapt::folder().c_str(),
      log.empty() ? "none (no home folder)" : log.c_str());
}

// Returns 0 to run, 1 for --help, 2 for a bad command line (the message is printed),
// 3 for --version.
int parse(int argc, char** argv, CommandLine& cl) {
  for (int i = 1; i < argc; ++i) {
    std::string_view a = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "pocket-eight: %s needs %s\n", argv[i], what);
        return nullptr;
      }
      return argv[++i];
    };
    if (a == "--help" || a == "-h") return 1;
    if (a == "--version") return 3;
    if (a == "--headless")
      cl.mode = RunMode::Headless;
    else if (a == "--offscreen")
      cl.mode = RunMode::Offscreen;
    else if (a == "--stats")
      cl.stats = true;
    else if (a == "--banner")
      cl.banner = true;
    else if (a == "--scene") {
      const char* v = value("a scene name");
      if (!v) return 2;
      cl.scene = v;
    } else if (a == "--frames") {
      const char* v = value("a number of frames");
      if (!v || !parseNumber(v, cl.frames) || cl.frames < 0) {
        std::fprintf(stderr, "pocket-eight: --frames takes a whole number >= 0\n");
        return 2;
      }
    } else if (a == "--seconds") {
      const char* v = value("a number of seconds");
      if (!v || !parseSeconds(v, cl.seconds)) {
        std::fprintf(stderr, "pocket-eight: --seconds takes a finite number >= 0\n");
        return 2;
      }
    } else if (a == "--screenshot") {
      const char* v = value("a file name");
      if (!v) return 2;
      // An empty name would write nothing and still end the run as a success.
      if (!*v) {
        std::fprintf(stderr, "pocket-eight: --screenshot needs a file name, not an empty one\n");
        return 2;
      }
      cl.screenshot = v;
    } else if (a == "--store") {
      const char* v = value("a file name");
      if (!v) return 2;
      // An empty name would quietly mean the per-user store, the one the option is there to
      // keep out of the way.
      if (!*v) {
        std::fprintf(stderr, "pocket-eight: --store needs a file name, not an empty one\n");
        return 2;
      }
      cl.store = v;
    } else if (a == "--data-dir") {
      const char* v = value("a folder");
      if (!v) return 2;
      if (!*v) {
        std::fprintf(stderr, "pocket-eight: --data-dir needs a folder name, not an empty one\n");
        return 2;
      }
      cl.dataDir = v;
    } else if (a == "--scenario") {
      const char* v = value("a file name");
      if (!v) return 2;
      cl.scenario = v;
    } else if (a == "--bot") {
      const char* v = value("a skill");
      if (!v || !(cl.bot = BotSkill::parse(v))) {
        std::fprintf(stderr, "pocket-eight: --bot takes strong, average or AIM,POWER\n");
        return 2;
      }
    } else if (a == "--seed") {
      const char* v = value("a number");
      if (!v || !parseNumber(v, cl.seed)) {
        std::fprintf(stderr, "pocket-eight: --seed takes a whole number >= 0\n");
        return 2;
      }
    } else if (int r = parseGameAutomation(argc, argv, i, cl.game); r != 0) {
      if (r < 0) return 2;
    } else {
      std::fprintf(stderr, "pocket-eight: unknown option '%s' (see --help)\n",
                   textExcerpt(argv[i], 40).c_str());
      return 2;
    }
  }
  return 0;
}

// The scene to open first: the named one, else the game's first scene, the splash.
std::string firstScene(const CommandLine& cl) {
  return cl.scene.empty() ? std::string("SplashScene") : cl.scene;
}

// Nearest-rank percentile of a copy, so the caller's order survives the sort. With 4 values and p
// = 0.5 the index is 0.5 * 3 + 0.5 = 2, the third smallest. An empty list gives 0, as after a run
// of no frames or one.
double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t i = std::min(v.size() - 1, std::size_t(p * double(v.size() - 1) + 0.5));
  return v[i];
}

// What a command line that asks for no run gets (rc from parse): the version, or the usage
// on stdout for --help and on stderr after a bad option.
int answerWithoutRun(int rc) {
  if (rc == 3) {
    std::printf("pocket-eight %s\n", P8_VERSION);
    return 0;
  }
  std::fputs(kUsage, rc == 1 ? stdout : stderr);
  std::fputs(kGameAutomationUsage, rc == 1 ? stdout : stderr);
  if (rc == 1) printFolders();
  return rc == 1 ? 0 : 2;
}

// What drives a run besides the player: a scripted scenario, the level bot.
struct Drivers {
  std::optional<ScenarioRunner> scenario;
  std::optional<LevelBot> bot;
};

// Loads the scenario and makes the bot the command line asks for; false after a message when
// one of them cannot run. A scenario's level and scene apply unless the command line names
// its own.
bool makeDrivers(CommandLine& cl, Drivers& d) {
  if (!cl.scenario.empty()) {
    std::string why;
    d.scenario = ScenarioRunner::load(cl.scenario, &why);
    if (!d.scenario) {
      std::fprintf(stderr, "pocket-eight: scenario %s: %s\n", cl.scenario.c_str(), why.c_str());
      return false;
    }
    // The scenario's own level, unless the command line names one.
    if (!cl.game.level && !cl.game.levelFile) {
      cl.game.level = d.scenario->level();
      cl.game.levelFile = d.scenario->levelFile();
    }
    if (cl.scene.empty() && d.scenario->scene()) cl.scene = *d.scenario->scene();
  }
  if (cl.bot) {
    if (!cl.game.level && !cl.game.levelFile) {
      std::fprintf(stderr, "pocket-eight: --bot needs --level or --level-file\n");
      return false;
    }
    d.bot.emplace(*cl.bot, cl.seed);
  }
  return true;
}

// The frames of a run and the seconds of work of each but the first (sleeps excluded).
struct FrameRecord {
  long frames = 0;
  std::vector<double> work;
};

// After the last frame: a driver that did not finish, the state dump, the screenshot and the
// figures the command line asks for. Returns the exit code, exitCode unless one of them fails.
int finishRun(const CommandLine& cl, const Drivers& d, const FrameRecord& r, int exitCode) {
  if (d.bot) {
    if (!d.bot->finished()) {
      std::fprintf(stderr, "pocket-eight: the run ended before the bot finished the level\n");
      exitCode = LevelBot::kStuck;
    }
    std::printf("bot: %s\n", d.bot->report().dump().c_str());
  }
  if (d.scenario && !d.scenario->finished()) {
    std::fprintf(stderr, "pocket-eight: the run ended at step %zu of the scenario\n",
                 d.scenario->stepIndex() + 1);
    exitCode = 1;
  }
  if ((cl.game.level || cl.game.levelFile) && levelRefused() && exitCode == 0) {
    std::fprintf(stderr, "pocket-eight: the level asked for could not be played\n");
    exitCode = kLevelNotPlayable;
  }
  if (!cl.game.dumpState.empty() && !writeGameState(cl.game.dumpState)) {
    std::fprintf(stderr, "pocket-eight: could not write the state to %s\n",
                 cl.game.dumpState.c_str());
    exitCode = 1;
  }
  if (!cl.screenshot.empty()) {
    if (RenderSystem::get().renderToFile(cl.screenshot)) {
      std::printf("screenshot: %s\n", cl.screenshot.c_str());
    } else {
      std::fprintf(stderr, "pocket-eight: could not write the screenshot %s\n",
                   cl.screenshot.c_str());
      exitCode = 1;
    }
  }
  if (cl.stats) {
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    std::printf(
        "frames: %ld\nframe time: median %.3f ms, 99th percentile %.3f ms\n"
        "drawables: %d, triangles: %lld\npeak memory: %.1f MiB\n",
        r.frames, percentile(r.work, 0.5) * 1000, percentile(r.work, 0.99) * 1000,
        RenderSystem::get().stats().drawables,
        static_cast<long long>(RenderSystem::get().stats().triangles),
        double(ru.ru_maxrss) / 1024.0);
  }
  return exitCode;
}

// One run from its first frame to its last: the app, the drivers and the frame record. It lives
// on the heap, since in the browser main returns before the first frame runs.
struct Run {
  CommandLine cl;
  Drivers drivers;
  std::unique_ptr<App> app;
  FrameRecord record;
  int exitCode = 0;
  double freq = 1;
  Uint64 begin = 0;
  double nextDue = 0;

  double wall() const { return double(SDL_GetPerformanceCounter() - begin) / freq; }

  // Opens the app, registers the scenes and loads the first one; false (exitCode set) when
  // there is nothing to run.
  bool start() {
    AppOptions opts;
    opts.mode = cl.mode;
    opts.dataDir = cl.dataDir;
    opts.seed = cl.seed;
    app = std::make_unique<App>(opts);
    SDL_Log("pocket-eight %s, data in %s", P8_VERSION, Resources::dataDir().c_str());
    Resources::checkDataDir();
    registerShowcaseScene();
    registerGameScenes();

    const std::string gameScene = applyGameAutomation(cl.game);
    const std::string scene = cl.scene.empty() && !gameScene.empty() ? gameScene : firstScene(cl);
    if (!SceneManager::hasScene(scene)) {
      std::fprintf(stderr, "pocket-eight: no scene named '%s'\n", textExcerpt(scene, 40).c_str());
      exitCode = 2;
      return false;
    }
    if (cl.mode != RunMode::Headless) RenderSystem::get().ensureTarget();
    Input::get().setPumpSdl(cl.mode == RunMode::Window);
    AudioSystem::get();
    createRunServices();
    if (cl.banner && AdManager::instance) AdManager::instance->ShowBanner();
    SceneManager::loadScene(scene);
    // The page's dump is the scenario runner's: what --dump-state writes, plus the cue and the
    // tutorial's popups, so a script driving the page by touch can see where the cue points.
    Web::setStateDump([] {
      return ScenarioRunner::dumpJson().dump(2, ' ', false,
                                             nlohmann::json::error_handler_t::replace) +
             "\n";
    });
    // work[i] is frame i + 2's (the first frame is not timed).
    Web::setFigures([this](long from) {
      const auto skip = std::size_t(std::clamp(from - 1, 0L, long(record.work.size())));
      const std::vector<double> work(record.work.begin() + std::ptrdiff_t(skip), record.work.end());
      return FrameFigures{record.frames, percentile(work, 0.5) * 1000,
                          percentile(work, 0.99) * 1000};
    });
    freq = double(SDL_GetPerformanceFrequency());
    begin = SDL_GetPerformanceCounter();
    return true;
  }

  // Runs one frame unless the app quits, a limit of the command line is reached or a driver
  // ends the run (its exit code goes into exitCode); false once the run is over.
  bool step() {
    if (app->quitRequested()) return false;
    if (cl.frames >= 0 && record.frames >= cl.frames) return false;
    if (cl.seconds >= 0) {
      const double t = app->headless() ? app->clocks().unscaledTime : wall();
      if (t >= cl.seconds - 1e-9) return false;
    }
    if (drivers.bot) {
      if (auto rc = drivers.bot->beforeFrame()) {
        exitCode = *rc;
        return false;
      }
    }
    if (drivers.scenario) {
      if (auto rc = drivers.scenario->beforeFrame()) {
        exitCode = *rc;
        return false;
      }
    }
    const double t0 = wall();
    app->frame();
    ++record.frames;
    const double t1 = wall();
    if (record.frames > 1) record.work.push_back(t1 - t0);  // the first frame builds the scene
    Web::frameDone(record.frames);
    Web::pumpBackgroundWork();
    // Pace real-time runs to the target frame rate (vsync also paces a window; the browser's
    // animation callback paces its frames).
    const int fps = Application::targetFrameRate();
    if (!Web::kBrowser && !app->headless() && fps > 0) {
      nextDue = std::max(nextDue + 1.0 / fps, t1 - 0.5 / fps);
      const double wait = nextDue - wall();
      if (wait > 0.0005) SDL_Delay(Uint32(wait * 1000));
    }
    return true;
  }

  // After the last frame (or a start that found nothing to run): closes the app and everything
  // main opened. Returns the exit code.
  int end(bool started) {
    if (started) {
      // The player closed the window: what could not be saved is said before it goes.
      if (app->quitRequested() && cl.mode == RunMode::Window) finishSaving(*app);
      exitCode = finishRun(cl, drivers, record, exitCode);
    }
    Web::setStateDump(nullptr);
    Web::setFigures(nullptr);
    app.reset();
    PlayerPrefs::close();
    IMG_Quit();
    LogFile::close();
    SDL_Quit();
    return exitCode;
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto run = std::make_shared<Run>();
  CommandLine& cl = run->cl;
  if (int rc = parse(argc, argv, cl); rc != 0) return Web::endedEarly(answerWithoutRun(rc));

  // Runs without a window never touch the display or the sound card.
  if (cl.mode != RunMode::Window) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, "dummy");
    SDL_SetHint(SDL_HINT_AUDIODRIVER, "dummy");
  }
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0) {
    std::fprintf(stderr, "pocket-eight: SDL cannot start: %s\n", SDL_GetError());
    return Web::endedEarly(1);
  }
  // A window where no display is would run unseen until killed: say so and stop.
  if (!Web::kBrowser && cl.mode == RunMode::Window) {
    if (const std::string why = Window::whyNoDisplay(); !why.empty()) {
      std::fprintf(stderr,
                   "pocket-eight: %s; --offscreen draws without one, --headless runs without "
                   "drawing\n",
                   why.c_str());
      SDL_Quit();
      return 1;
    }
  }
  LogFile::open(LogFile::defaultPath());
  IMG_Init(IMG_INIT_PNG);
  if (!cl.store.empty()) PlayerPrefs::open(cl.store);

  if (!makeDrivers(cl, run->drivers)) {
    PlayerPrefs::close();
    SDL_Quit();
    return Web::endedEarly(2);
  }
  if (!run->start()) return Web::endedEarly(run->end(false));
  return Web::runFrames([run] { return run->step(); }, [run] { return run->end(true); },
                        !run->app->headless());
}
