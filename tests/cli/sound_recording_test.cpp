// The game's sound as it comes out of the mixer: a scripted pot played in a window with SDL's
// disk audio driver, which writes the mixed output to a file, and the sound log, which names
// every sound the mixer started, the sample frame it started at and its volume. Each of the
// strike, the ball click, the cushion, the pot and the coin is in the log, and each logged
// sound is in the recording: its onset within the device's buffer of the frame it was started
// at, and, where no other sound overlaps it, as loud as its clip at its volume.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../support/read_file.h"
#include "../support/shell_quote.h"
#include "platform/store.h"
#include "shell/stored_keys.h"

namespace p8 {
namespace {

namespace fs = std::filesystem;

constexpr int kRate = 44100;
constexpr int kBuffer = 1024;  // the mixer's device buffer, in frames

struct Logged {
  long long frame;
  std::string clip;
  double volume;
};

// A 16-bit mono PCM WAV's samples as fractions of full scale (nothing when it is not one).
std::vector<float> wavSamples(const fs::path& p) {
  std::vector<float> out;
  const std::string b = test::readFile(p);
  std::size_t at = 12;
  while (at + 8 <= b.size()) {
    std::uint32_t len = 0;
    std::memcpy(&len, b.data() + at + 4, 4);
    if (b.compare(at, 4, "data") == 0) {
      for (std::size_t i = at + 8; i + 1 < std::min<std::size_t>(b.size(), at + 8 + len); i += 2) {
        std::int16_t v = 0;
        std::memcpy(&v, b.data() + i, 2);
        out.push_back(std::fabs(v / 32768.f));
      }
      return out;
    }
    at += 8 + len + (len & 1);
  }
  return out;
}

// What the recording must show of a clip: its peak, the frame where it first reaches a
// quarter of that (a clip may swell in), and its length.
struct ClipShape {
  double peak = 0;
  long long rise = 0, length = 0;
};

ClipShape shapeOf(const std::string& clip) {
  const std::vector<float> s =
      wavSamples(fs::path(P8_SOURCE_DATA_DIR) / "sounds" / (clip + ".wav"));
  ClipShape c;
  c.length = (long long)s.size();
  for (float v : s) c.peak = std::max(c.peak, double(v));
  while (c.rise < c.length && s[std::size_t(c.rise)] < 0.25 * c.peak) ++c.rise;
  return c;
}

using test::quoted;

TEST(SoundRecording, EverySoundOfAPotIsInTheMixAtItsTimeAndLoudness) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "no xvfb-run";
  char tmpl[] = "/tmp/p8-sound-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const fs::path dir = tmpl;
  // A store with the effects at full volume and the music off.
  const fs::path store = dir / "store.db";
  PlayerPrefs::open(store.string());
  stored::setSoundVolume(1.f);
  stored::setMusicVolume(0.f);
  stored::markTutorialStarted();
  PlayerPrefs::close();
  // Level 1's first shot: ball 2 into the top right corner with draw (the strike, the click,
  // the drop and the coins); then a shot straight at the top cushion.
  std::FILE* f = std::fopen((dir / "pot.json").c_str(), "w");
  ASSERT_NE(f, nullptr);
  std::fputs(R"({"level": 1, "steps": [
    {"do": "wait", "seconds": 2, "clock": "real"},
    {"do": "aim", "ball": "2", "into": [4.973, 1.673]},
    {"do": "spin", "offset": [0, -1.4]},
    {"do": "pull", "power": 9},
    {"do": "until", "shotEnded": true, "timeout": 60},
    {"do": "expect", "path": "/potedBalls", "equals": 1},
    {"do": "aim", "degrees": 90},
    {"do": "pull", "power": 8},
    {"do": "until", "shotEnded": true, "timeout": 60},
    {"do": "wait", "seconds": 1, "clock": "real"}]})",
             f);
  std::fclose(f);
  const std::string cmd = "ASAN_OPTIONS=detect_leaks=0 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=" +
                          quoted((dir / "mix.raw").string()) +
                          " P8_SOUND_LOG=" + quoted((dir / "sounds.log").string()) +
                          " P8_LOG=" + quoted((dir / "game.log").string()) +
                          " xvfb-run -a -s '-screen 0 1280x720x24' " + quoted(P8_GAME) +
                          " --store " + quoted(store.string()) + " --scenario " +
                          quoted((dir / "pot.json").string()) + " >" +
                          quoted((dir / "out").string()) + " 2>&1";
  const int status = std::system(cmd.c_str());
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << test::readFile(dir / "out");

  std::vector<Logged> log;
  std::istringstream in(test::readFile(dir / "sounds.log"));
  for (Logged l; in >> l.frame >> l.clip >> l.volume;) log.push_back(l);
  ASSERT_FALSE(log.empty()) << "no sound log";

  // The recording: 16-bit stereo at 44.1 kHz; one channel is enough (the clips are mono).
  const std::string raw = test::readFile(dir / "mix.raw");
  std::vector<float> mix(raw.size() / 4);
  for (std::size_t i = 0; i < mix.size(); ++i) {
    std::int16_t v = 0;
    std::memcpy(&v, raw.data() + i * 4, 2);
    mix[i] = std::fabs(v / 32768.f);
  }
  ASSERT_FALSE(mix.empty());
  auto peakIn = [&](long long from, long long to) {
    float p = 0;
    for (long long i = std::max(0ll, from); i < std::min<long long>(to, (long long)mix.size()); ++i)
      p = std::max(p, mix[std::size_t(i)]);
    return p;
  };
  std::map<std::string, ClipShape> shapes;
  std::set<std::string> heard;
  int loudnessChecked = 0;
  for (const Logged& l : log) {
    SCOPED_TRACE(l.clip + " at frame " + std::to_string(l.frame));
    if (!shapes.count(l.clip)) shapes[l.clip] = shapeOf(l.clip);
    const ClipShape& c = shapes[l.clip];
    const double want = c.peak * l.volume;
    if (want <= 0.01) continue;  // the music at no volume, a sound turned down to nothing
    // Its onset: the mix reaches a quarter of the sound where the clip does, within two
    // device buffers (the mixer starts it with its next buffer).
    long long onset = -1;
    for (long long i = l.frame + c.rise;
         i < std::min<long long>(l.frame + c.rise + 3 * kBuffer, (long long)mix.size()); ++i)
      if (mix[std::size_t(i)] >= 0.25 * want) {
        onset = i;
        break;
      }
    EXPECT_GE(onset, 0) << "not in the recording";
    if (onset < 0) continue;
    EXPECT_LE(onset - l.frame - c.rise, 2 * kBuffer) << "late";
    heard.insert(l.clip);
    // Its loudness, where it sounds alone: no other sound starts from 0.1 s before it to its
    // end, and the mix was quiet before it.
    const long long end = l.frame + c.length + 2 * kBuffer;
    const bool alone = std::none_of(log.begin(), log.end(), [&](const Logged& o) {
      return &o != &l && o.volume > 0 && o.frame > l.frame - kRate / 10 && o.frame < end;
    });
    if (!alone || peakIn(l.frame - kRate / 10, l.frame) > 0.05 * want) continue;
    const double got = peakIn(l.frame, end);
    std::printf(
        "%-12s at %6.3f s: volume %.2f, onset %4lld frames after its start, peak %.3f "
        "for the %.3f its clip gives\n",
        l.clip.c_str(), double(l.frame) / kRate, l.volume, onset - l.frame - c.rise, got, want);
    EXPECT_NEAR(got / want, 1.0, 0.1);
    ++loudnessChecked;
  }
  for (const char* want : {"cue_strike", "ball_click", "cushion_thud", "pocket_drop", "coin"})
    EXPECT_TRUE(heard.count(want)) << want << " is not heard in the recording";
  EXPECT_GE(loudnessChecked, 2);
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace p8
