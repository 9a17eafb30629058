// Runs the asset generator into a folder beside it and checks what a player would get: every
// file the game loads is there with a sane size, images carry alpha, ball maps put colour
// where it belongs, sounds are clean 44.1 kHz mono PCM, and re-runs are cheap and exact.
#include <SDL.h>
#include <SDL_image.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef P8_ASSETGEN
#error "P8_ASSETGEN must name the assetgen binary (set in CMakeLists.txt)"
#endif

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs assetgen with the arguments, no shell involved; returns its exit status.
int runGenerator(const std::vector<std::string>& args) {
  std::vector<std::string> all = {P8_ASSETGEN};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<char> readAll(const fs::path& p) {
  std::ifstream in(p, std::ios::binary | std::ios::ate);
  if (!in) return {};
  std::vector<char> b(static_cast<size_t>(in.tellg()));
  in.seekg(0);
  in.read(b.data(), static_cast<std::streamsize>(b.size()));
  b.resize(static_cast<size_t>(in.gcount()));
  return b;
}

struct Wav {
  int rate = 0, channels = 0, bits = 0;
  std::vector<int16_t> samples;
};

Wav readWav(const fs::path& p) {
  Wav w;
  std::vector<char> b = readAll(p);
  auto u32 = [&](size_t at) {
    return uint32_t(uint8_t(b[at])) | uint32_t(uint8_t(b[at + 1])) << 8 |
           uint32_t(uint8_t(b[at + 2])) << 16 | uint32_t(uint8_t(b[at + 3])) << 24;
  };
  auto u16 = [&](size_t at) { return uint16_t(uint8_t(b[at]) | uint8_t(b[at + 1]) << 8); };
  if (b.size() < 44 || std::string(b.data(), 4) != "RIFF" || std::string(&b[8], 4) != "WAVE")
    return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(&b[at], 4);
    uint32_t len = u32(at + 4);
    if (id == "fmt ") {
      w.channels = u16(at + 10);
      w.rate = int(u32(at + 12));
      w.bits = u16(at + 22);
    } else if (id == "data") {
      size_t n = std::min<size_t>(len, b.size() - at - 8) / 2;
      w.samples.resize(n);
      for (size_t i = 0; i < n; ++i) w.samples[i] = int16_t(u16(at + 8 + i * 2));
    }
    at += 8 + len + (len & 1);
  }
  return w;
}

struct ImageSpec {
  std::string name;
  int w, h;
};

// Every texture the game and its interface load, with the size they are drawn for.
std::vector<ImageSpec> expectedImages() {
  std::vector<ImageSpec> v;
  auto add = [&](const std::string& n, int w, int h) {
    v.push_back({"textures/" + n + ".png", w, h});
  };
  for (int i = 1; i <= 15; ++i) add("ball_" + std::to_string(i), 512, 256);
  add("ball_cue", 512, 256);
  for (int i = 0; i <= 15; ++i)
    add("ui_ball_" + (i ? std::to_string(i) : std::string("cue")), 128, 128);
  for (int i = 0; i < 8; ++i) {
    add("cue_" + std::to_string(i), 1024, 32);
    add("cue_icon_" + std::to_string(i), 256, 256);
  }
  for (int i = 0; i < 5; ++i) {
    add("bg_" + std::to_string(i), 1280, 720);
    add("bg_preview_" + std::to_string(i), 256, 144);
  }
  for (const char* c : {"cloth_green", "cloth_blue", "cloth_red"}) add(c, 512, 512);
  add("rail_wood", 1024, 128);
  add("pocket", 128, 128);
  add("diamond", 32, 32);
  add("table_shadow", 640, 384);
  add("panel", 192, 192);
  for (const char* c : {"green", "blue", "red", "yellow", "grey"})
    add(std::string("button_") + c, 320, 112);
  for (const char* i : {"pause", "home", "restart", "play", "next", "back", "settings", "close",
                        "sound", "sound_off", "music", "music_off", "shop", "privacy"}) {
    add(std::string("icon_") + i, 128, 128);
    add(std::string("glyph_") + i, 96, 96);
  }
  add("star_full", 128, 128);
  add("star_empty", 128, 128);
  add("star_small", 48, 48);
  add("star_small_empty", 48, 48);
  add("coin", 128, 128);
  add("heart", 128, 128);
  add("timer", 128, 128);
  add("trophy", 256, 256);
  add("lock", 128, 128);
  add("flag", 128, 128);
  add("hand", 128, 128);
  add("spin_ball", 512, 512);
  add("spin_dot", 64, 64);
  add("ball_shadow", 128, 128);
  add("power_cue", 56, 640);
  add("power_track", 96, 700);
  add("progress_bg", 256, 48);
  add("progress_fill", 256, 48);
  add("star_bar_bg", 400, 40);
  add("star_bar_fill", 400, 40);
  add("glow", 256, 256);
  add("circle", 128, 128);
  add("ring", 128, 128);
  add("white", 8, 8);
  add("toast_bg", 320, 88);
  add("level_open", 160, 160);
  add("level_locked", 160, 160);
  add("map_dot", 32, 32);
  add("wrong_ball", 64, 64);
  add("check_badge", 96, 96);
  add("select_frame", 288, 176);
  add("logo", 1024, 320);
  add("logo_title", 760, 320);
  add("logo_ball", 260, 260);
  add("particle_confetti", 32, 16);
  add("particle_smoke", 128, 128);
  for (const char* p : {"sparkle", "star", "glow"}) add(std::string("particle_") + p, 64, 64);
  for (int px : {48, 128, 192, 256, 512})
    v.push_back({"icons/app_" + std::to_string(px) + ".png", px, px});
  return v;
}

struct SoundSpec {
  const char* name;
  double minSeconds, maxSeconds;
  bool loop;  // loops join seamlessly instead of fading
};

const SoundSpec kSounds[] = {
    {"ball_click", 0.03, 0.3, false},  {"cushion_thud", 0.1, 0.6, false},
    {"pocket_drop", 0.2, 1.2, false},  {"tray_roll", 0.4, 2.0, false},
    {"cue_strike", 0.05, 0.5, false},  {"ui_click", 0.02, 0.3, false},
    {"ui_open", 0.1, 0.8, false},      {"ui_close", 0.1, 0.8, false},
    {"coin", 0.1, 1.0, false},         {"star", 0.2, 1.5, false},
    {"star_2", 0.2, 1.5, false},       {"star_3", 0.2, 1.5, false},
    {"warning_tick", 0.9, 1.1, true},  {"win", 1.0, 5.0, false},
    {"lose", 1.0, 5.0, false},         {"life_lost", 0.1, 1.0, false},
    {"confetti_pop", 0.1, 1.0, false}, {"ui_error", 0.1, 0.8, false},
    {"game_start", 0.2, 1.5, false},   {"power_ratchet", 0.01, 0.2, false},
    {"electric_hum", 1.0, 8.0, true},  {"music_loop", 20.0, 30.0, true},
};

// One drawing serves every case. Each case runs in a process of its own, so the output lives
// in a folder beside the generator, and the case that takes the lock first runs the generator
// into it; the others then run it too and find the output current (its stamp is newer than the
// generator and every file is there), which is the cheap path. The cases only read the folder;
// the one that deletes a file works on a copy.
class AssetGen : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = fs::path(P8_ASSETGEN).parent_path() / "assetgen-test-output";
    const int lock = ::open((dir_.string() + ".lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
    if (lock >= 0) ::flock(lock, LOCK_EX);
    status_ = runGenerator({dir_.string()});
    if (lock >= 0) ::close(lock);
  }
  // A scratch folder of this process, removed first.
  static fs::path scratch(const std::string& name) {
    const fs::path p =
        fs::temp_directory_path() / ("p8_assetgen_" + name + "_" + std::to_string(::getpid()));
    fs::remove_all(p);
    return p;
  }
  static fs::path dir_;
  static int status_;
};
fs::path AssetGen::dir_;
int AssetGen::status_ = -1;

TEST_F(AssetGen, WritesEveryTextureWithItsSizeAndAlpha) {
  ASSERT_EQ(status_, 0);
  for (const ImageSpec& desc : expectedImages()) {
    SCOPED_TRACE(desc.name);
    SDL_Surface* s = IMG_Load((dir_ / desc.name).c_str());
    ASSERT_NE(s, nullptr) << IMG_GetError();
    EXPECT_EQ(s->w, desc.w);
    EXPECT_EQ(s->h, desc.h);
    EXPECT_TRUE(SDL_ISPIXELFORMAT_ALPHA(s->format->format));
    SDL_FreeSurface(s);
  }
}

// Reads pixel (x, y) of a PNG as RGBA.
SDL_Color pixelAt(SDL_Surface* s, int x, int y) {
  Uint32 v = 0;
  const uint8_t* p =
      static_cast<const uint8_t*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel;
  std::memcpy(&v, p, s->format->BytesPerPixel);
  SDL_Color c;
  SDL_GetRGBA(v, s->format, &c.r, &c.g, &c.b, &c.a);
  return c;
}

TEST_F(AssetGen, BallMapsPutColourBandsAndNumberCirclesWhereTheSphereExpects) {
  ASSERT_EQ(status_, 0);
  auto isIvory = [](SDL_Color c) { return c.r > 225 && c.g > 225 && c.b > 210; };
  for (int n = 0; n <= 15; ++n) {
    SCOPED_TRACE(n);
    fs::path f = dir_ / "textures" /
                 (n ? "ball_" + std::to_string(n) + ".png" : std::string("ball_cue.png"));
    SDL_Surface* s = IMG_Load(f.c_str());
    ASSERT_NE(s, nullptr);
    SDL_Color pole = pixelAt(s, 256, 4), equator = pixelAt(s, 10, 128);
    SDL_Color circle = pixelAt(s, 128, 74);  // inside the number circle, above the digits
    // Solids (and the 8) are coloured all over; stripes and the cue ball are white at the poles.
    EXPECT_EQ(isIvory(pole), n == 0 || n >= 9);
    EXPECT_EQ(isIvory(equator), n == 0);
    EXPECT_TRUE(isIvory(circle));
    EXPECT_EQ(pole.a, 255);
    SDL_FreeSurface(s);
  }
}

TEST_F(AssetGen, SoundsAreCleanMonoPcmOfTheRightLength) {
  ASSERT_EQ(status_, 0);
  for (const SoundSpec& desc : kSounds) {
    SCOPED_TRACE(desc.name);
    Wav w = readWav(dir_ / "sounds" / (std::string(desc.name) + ".wav"));
    ASSERT_FALSE(w.samples.empty());
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    double seconds = double(w.samples.size()) / 44100.0;
    EXPECT_GE(seconds, desc.minSeconds);
    EXPECT_LE(seconds, desc.maxSeconds);
    int peak = 0;
    for (int16_t v : w.samples) peak = std::max(peak, std::abs(int(v)));
    EXPECT_LT(peak, 32000) << "clipped or too hot";
    EXPECT_GT(peak, 3000) << "nearly silent";
    const int first = std::abs(int(w.samples.front())), last = std::abs(int(w.samples.back()));
    if (desc.loop) {
      // The end must flow into the start: no jump bigger than normal motion of the wave.
      EXPECT_LT(std::abs(int(w.samples.back()) - int(w.samples.front())), peak / 4);
    } else {
      EXPECT_LT(first, 200) << "no fade-in";
      EXPECT_LT(last, 200) << "no fade-out";
    }
  }
}

TEST_F(AssetGen, CopiesFontsWithTheirLicense) {
  ASSERT_EQ(status_, 0);
  for (const char* f : {"fonts/DejaVuSans.ttf", "fonts/DejaVuSans-Bold.ttf"})
    EXPECT_GT(fs::file_size(dir_ / f), 100000u) << f;
  std::vector<char> license = readAll(dir_ / "fonts/LICENSE-DejaVu.txt");
  EXPECT_NE(std::string(license.begin(), license.end()).find("Bitstream"), std::string::npos);
}

TEST_F(AssetGen, RerunSkipsWorkUntilAnOutputGoesMissingAndLeavesNoTempFiles) {
  ASSERT_EQ(status_, 0);
  const fs::path mine = scratch("rerun");
  fs::copy(dir_, mine, fs::copy_options::recursive);
  const fs::path probe = mine / "textures/ball_8.png";
  const auto before = fs::last_write_time(probe);
  ASSERT_EQ(runGenerator({mine.string()}), 0);
  EXPECT_EQ(fs::last_write_time(probe), before) << "an up-to-date run rewrote outputs";

  fs::remove(mine / "sounds/coin.wav");
  ASSERT_EQ(runGenerator({mine.string()}), 0);
  EXPECT_TRUE(fs::exists(mine / "sounds/coin.wav"));

  for (const auto& e : fs::recursive_directory_iterator(mine))
    EXPECT_NE(e.path().extension(), ".tmp") << "temporary file left behind: " << e.path();
  fs::remove_all(mine);
}

TEST_F(AssetGen, OutputIsByteForByteDeterministic) {
  ASSERT_EQ(status_, 0);
  const fs::path other = scratch("again");
  ASSERT_EQ(runGenerator({"--force", other.string()}), 0);
  // Every file of the fresh run against the shared one (which may also hold files an older
  // generator wrote and this one no longer lists).
  size_t compared = 0;
  for (const auto& e : fs::recursive_directory_iterator(other)) {
    if (!e.is_regular_file() || e.path().filename().string()[0] == '.') continue;
    fs::path twin = dir_ / fs::relative(e.path(), other);
    EXPECT_EQ(readAll(e.path()), readAll(twin)) << e.path();
    ++compared;
  }
  EXPECT_GT(compared, 150u);
  fs::remove_all(other);
}

TEST(AssetGenErrors, FailsWithoutAStampWhenTheOutputCannotBeWritten) {
  const fs::path blocker =
      fs::temp_directory_path() / ("p8_assetgen_blocker_" + std::to_string(::getpid()));
  fs::remove_all(blocker);
  { std::ofstream(blocker) << "a file where the output folder should be"; }
  EXPECT_NE(runGenerator({blocker.string()}), 0);
  EXPECT_TRUE(fs::is_regular_file(blocker));
  fs::remove_all(blocker);

  EXPECT_EQ(runGenerator({}), 2) << "no output folder is a usage error";
}

}  // namespace
