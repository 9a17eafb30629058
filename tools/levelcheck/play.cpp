/*
 * Plays levels with the game's own bot, one headless child process per level, skill and seed, and
 * turns the results into tables, a chart and an exit status. play parses the options, lists the
 * runs up front and lets a pool of threads claim them by index; runOne starts the child and fills
 * in its Run. Once the threads are joined, the runs are folded into one Row per level and skill,
 * from which the Markdown and the SVG are built. Only the runs of the skill "strong" decide
 * whether the proof fails.
 */
#include "play.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/resources.h"

extern char** environ;

namespace levelcheck {
namespace {

using nlohmann::json;

// jobs at 0 and an empty levels list are filled in by play: one job per hardware thread, and the
// tutorial plus the numbered levels it finds.
struct Options {
  int seeds = 3;
  int averageSeeds = 0;  // seeds of the skills other than strong; 0: as many as --seeds
  int jobs = 0;
  std::vector<int> levels;  // 0 is the tutorial
  std::vector<std::string> skills{"strong", "average"};
  std::string game, markdown, svg;
};

// level, skill and seed are the input; the rest is written by the one thread that claims the run.
// A game that could not be started keeps status -1 and a null report.
struct Run {
  int level = 0;
  std::string skill;
  int seed = 0;
  int status = -1;
  double cpuS = 0;
  json report;
};

int usage() {
  std::fprintf(
      stderr,
      "usage: levelcheck --play [--seeds N] [--average-seeds N] [--jobs J] [--levels LIST]\n"
      "                         [--skills LIST] [--game PATH] [--markdown FILE] [--svg FILE]\n"
      "  --average-seeds: seeds of the skills other than strong (default: --seeds)\n"
      "  LIST of levels: T (the tutorial), numbers and ranges, e.g. T,1-3 (default: all)\n"
      "  LIST of skills: strong, average or AIM,POWER separated by ';' (default:\n"
      "  strong;average)\n");
  return 2;
}

// The whole string must be a number: "12x", " 3" and "" fail, and so does a value too large for
// int. out can change even on failure, since "12x" stores 12.
bool toInt(std::string_view s, int& out) {
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && p == s.data() + s.size();
}

// Empty parts are dropped: "a,,b," gives a and b, and "" gives nothing. The end is clamped to the
// size when no separator is left, so start becomes size + 1 and the loop stops.
std::vector<std::string> split(std::string_view s, char sep) {
  std::vector<std::string> out;
  std::size_t start = 0;
  while (start <= s.size()) {
    const std::size_t end = std::min(s.find(sep, start), s.size());
    if (end > start) out.emplace_back(s.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

bool levelExists(int n) {
  const auto p = p8::Resources::path("Levels/Level" + std::to_string(n) + ".json");
  return p && std::filesystem::exists(*p);
}

std::string levelName(int n) { return n == 0 ? "Tutorial" : std::to_string(n); }

// One headless game with the bot; its stdout is read for the bot's line.
void runOne(const Options& o, Run& run) {
  std::vector<std::string> args{o.game,  "--headless", "--data-dir", p8::Resources::dataDir(),
                                "--bot", run.skill,    "--seed",     std::to_string(run.seed)};
  if (run.level == 0) {
    args.push_back("--level-file");
    args.push_back(p8::Resources::path("Levels/Tutorial.json").value_or(""));
  } else {
    args.push_back("--level");
    args.push_back(std::to_string(run.level));
  }
  // argv only points into the strings of args, so args must be complete by now; a later push_back
  // could move them. posix_spawn needs the closing null.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  int out[2];
  if (pipe(out) != 0) return;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  // These actions run in the child in the order they are added: stdout must be tied to the pipe
  // before the pipe's own descriptors are closed.
  posix_spawn_file_actions_adddup2(&fa, out[1], 1);
  posix_spawn_file_actions_addclose(&fa, out[0]);
  posix_spawn_file_actions_addclose(&fa, out[1]);
  posix_spawn_file_actions_addopen(&fa, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, o.game.c_str(), &fa, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&fa);
  // The parent has to give up its write end, or the read loop below would wait for an end of file
  // that cannot come.
  close(out[1]);
  std::string text;
  if (rc == 0) {
    char buf[4096];
    // The pipe is drained before wait4 because a child that fills it blocks until someone reads,
    // and would never exit if the parent were already waiting.
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
  }
  close(out[0]);
  if (rc != 0) return;
  int status = 0;
  rusage ru{};
  // wait4 also reports the CPU time of this one child, where getrusage would give a sum over the
  // children waited for so far.
  wait4(pid, &status, 0, &ru);
  // A child ended by a signal has no exit code and gets -1, which play does not count as a win.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.cpuS = double(ru.ru_utime.tv_sec + ru.ru_stime.tv_sec) +
             double(ru.ru_utime.tv_usec + ru.ru_stime.tv_usec) * 1e-6;
  std::istringstream lines(text);
  // If several lines start with "bot: ", the last one stands. Parsing with exceptions off turns
  // bad JSON into a discarded value, which fails is_object() in play just as a missing report
  // does; an exception escaping here would end the whole program, as this runs on a pool thread.
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("bot: ", 0) == 0) run.report = json::parse(line.substr(5), nullptr, false);
}

// Takes a copy because it sorts. 9, 3, 5 gives 5; an even count averages the middle two, so 4, 6,
// 7, 20 gives 6.5.
double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 ? v[n / 2] : 0.5 * (v[n / 2 - 1] + v[n / 2]);
}

double mean(const std::vector<double>& v) {
  double sum = 0;
  for (double x : v) sum += x;
  return v.empty() ? 0 : sum / double(v.size());
}

// The largest value is the worst one, which fits its uses: shots, lives used and time used.
double worst(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::max_element(v.begin(), v.end());
}

// The runs of one level and skill. The vectors get an entry for each run that reported, lost ones
// included, so they can be shorter than runs.
struct Row {
  int level = 0;
  std::string skill;
  int layout = -1, balls = 0, lives = 0;
  double timeLimit = 0;
  int runs = 0, wins = 0;
  std::vector<double> shots, livesUsed, timeUsed, livesLeft, timeLeft;
  double cpuS = 0, planMs = 0, plannedShots = 0, playedSeconds = 0;
};

std::string fmt(double v, int decimals = 0) {
  char b[32];
  std::snprintf(b, sizeof b, "%.*f", decimals, v);
  return b;
}

void writeSvg(const std::string& file, const std::vector<Row>& rows,
              const std::string& averageSkill) {
  // Along the map: the average bot's share of won runs and its mean share of lives and of time
  // left (a lost run leaves none), and the strong bot's median shots (scaled to the most any
  // level takes).
  std::vector<const Row*> avg, strong;
  for (const Row& r : rows) (r.skill == averageSkill ? avg : strong).push_back(&r);
  // The strong rows set both the x axis and the shot scale, so without them no file is written.
  if (strong.empty()) return;
  // Starting at 1 keeps the later division by maxShots from dividing by zero when no shots were
  // reported.
  double maxShots = 1;
  for (const Row* r : strong) maxShots = std::max(maxShots, median(r->shots));
  const double W = 960, H = 380, L = 60, R = 60, T = 40, B = 50;
  const std::size_t n = strong.size();
  // Spreads the rows evenly from 60 to 900 by their index, not their level number. A single row
  // sits at 60, since n - 1 would be zero.
  auto x = [&](std::size_t i) { return L + (W - L - R) * (n > 1 ? double(i) / double(n - 1) : 0); };
  // SVG's y grows downwards, so a share of 1 lands at 40, 0.5 at 185 and 0 at 330. Values outside
  // 0 to 1 are clamped to the plot.
  auto y = [&](double v) { return T + (H - T - B) * (1 - std::clamp(v, 0.0, 1.0)); };
  std::ostringstream s;
  s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
    << "\" font-family=\"sans-serif\" font-size=\"12\">\n<rect width=\"100%\" height=\"100%\" "
       "fill=\"white\"/>\n";
  s << "<text x=\"" << L << "\" y=\"22\" font-size=\"15\">Difficulty along the map</text>\n";
  // Each grid line is labelled for two scales, the share on the left and the shots on the right:
  // with maxShots 12, the 75% line also reads 9.0.
  for (int g = 0; g <= 4; ++g) {
    const double v = g / 4.0;
    s << "<line x1=\"" << L << "\" x2=\"" << W - R << "\" y1=\"" << y(v) << "\" y2=\"" << y(v)
      << "\" stroke=\"#ddd\"/>\n<text x=\"" << L - 6 << "\" y=\"" << y(v) + 4
      << "\" text-anchor=\"end\">" << g * 25 << "%</text>\n<text x=\"" << W - R + 6 << "\" y=\""
      << y(v) + 4 << "\">" << fmt(maxShots * v, 1) << "</text>\n";
  }
  // From 25 levels on, only every fifth and the last are labelled: 33 levels give indexes 0, 5 and
  // so on to 30, then 32.
  for (std::size_t i = 0; i < n; ++i)
    if (n < 25 || i % 5 == 0 || i + 1 == n)
      s << "<text x=\"" << x(i) << "\" y=\"" << H - B + 16 << "\" text-anchor=\"middle\">"
        << (strong[i]->level == 0 ? "T" : std::to_string(strong[i]->level)) << "</text>\n";
  s << "<text x=\"" << (L + W - R) / 2 << "\" y=\"" << H - 12
    << "\" text-anchor=\"middle\">level</text>\n";
  // value maps a Row to a share from 0 to 1, and slot is the place in the legend: slot 2 starts at
  // x = 600.
  auto line = [&](const std::vector<const Row*>& rs, auto value, const char* colour,
                  const char* label, int slot) {
    if (rs.empty()) return;
    s << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2\" points=\"";
    for (std::size_t i = 0; i < rs.size(); ++i) s << x(i) << "," << y(value(*rs[i])) << " ";
    const double lx = L + 190 + 175 * slot;  // the legend, right of the title
    s << "\"/>\n<rect x=\"" << lx << "\" y=\"14\" width=\"14\" height=\"4\" fill=\"" << colour
      << "\"/><text x=\"" << lx + 20 << "\" y=\"20\">" << label << "</text>\n";
  };
  line(
      avg, [](const Row& r) { return r.runs > 0 ? double(r.wins) / r.runs : 0.0; }, "#7d3c98",
      "average bot: runs won", 0);
  line(
      avg, [](const Row& r) { return r.lives > 0 ? mean(r.livesLeft) / r.lives : 0.0; }, "#c0392b",
      "average bot: lives left", 1);
  line(
      avg, [](const Row& r) { return r.timeLimit > 0 ? mean(r.timeLeft) / r.timeLimit : 0.0; },
      "#2471a3", "average bot: time left", 2);
  line(
      strong, [&](const Row& r) { return median(r.shots) / maxShots; }, "#1e8449",
      "strong bot: shots (right axis)", 3);
  s << "</svg>\n";
  std::ofstream(file, std::ios::binary | std::ios::trunc) << s.str();
}

// Writes the table into the file between the markers "<!-- proof -->" and "<!-- /proof -->"
// when it has them (a document with the table inside), else as the whole file.
void writeMarkdown(const std::string& file, const std::string& table) {
  // The old text must be read in full before the ofstream at the end truncates the file. A file
  // that cannot be opened leaves text empty, and the table becomes the whole file.
  std::string text;
  if (std::ifstream in(file, std::ios::binary); in) {
    std::stringstream ss;
    ss << in.rdbuf();
    text = ss.str();
  }
  const std::string open = "<!-- proof -->", close = "<!-- /proof -->";
  const auto a = text.find(open), b = text.find(close);
  // Both markers are kept, so the next run finds them again. If the first closing marker stands
  // before the first opening one, the file is treated as having none.
  if (a != std::string::npos && b != std::string::npos && b > a)
    text = text.substr(0, a + open.size()) + "\n" + table + text.substr(b);
  else
    text = table;
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

}  // namespace

// Returns 2 for bad options or a missing game binary, 1 when a strong run was not won, else 0.
// argv begins with the first option after --play, and self is used to find the game next to this
// program.
int play(int argc, char** argv, const char* self) {
  Options o;
  for (int i = 0; i < argc; ++i) {
    const std::string_view a = argv[i];
    // Options come in pairs with a value, so a lone last word such as --help ends in the usage
    // text.
    const char* v = i + 1 < argc ? argv[i + 1] : nullptr;
    if (!v) return usage();
    ++i;
    if (a == "--seeds") {
      if (!toInt(v, o.seeds) || o.seeds < 1) return usage();
    } else if (a == "--average-seeds") {
      if (!toInt(v, o.averageSeeds) || o.averageSeeds < 1) return usage();
    } else if (a == "--jobs") {
      if (!toInt(v, o.jobs) || o.jobs < 1) return usage();
    } else if (a == "--levels") {
      for (const std::string& part : split(v, ',')) {
        int lo = 0, hi = 0;
        // "2-4" adds 2, 3 and 4. A reversed range such as "4-2" fails the range test, then fails
        // as a single number too, and ends in the usage text.
        const auto dash = part.find('-');
        if (part == "T") {
          o.levels.push_back(0);
        } else if (dash != std::string::npos && toInt(part.substr(0, dash), lo) &&
                   toInt(part.substr(dash + 1), hi) && lo >= 1 && hi >= lo) {
          for (int n = lo; n <= hi; ++n) o.levels.push_back(n);
        } else if (toInt(part, lo) && lo >= 1) {
          o.levels.push_back(lo);
        } else {
          return usage();
        }
      }
    } else if (a == "--skills") {
      // Split at semicolons because a skill in the AIM,POWER form contains a comma itself.
      o.skills = split(v, ';');
    } else if (a == "--game") {
      o.game = v;
    } else if (a == "--markdown") {
      o.markdown = v;
    } else if (a == "--svg") {
      o.svg = v;
    } else {
      return usage();
    }
  }
  if (o.game.empty())
    o.game = (std::filesystem::path(self).parent_path() / "pocket-eight").string();
  if (!std::filesystem::exists(o.game)) {
    std::fprintf(stderr, "levelcheck: no game binary at %s (use --game)\n", o.game.c_str());
    return 2;
  }
  if (o.levels.empty()) {
    o.levels.push_back(0);
    // Stops at the first gap: with levels 1, 2 and 4 on disk, only 1 and 2 are added.
    for (int n = 1; levelExists(n); ++n) o.levels.push_back(n);
  }
  // hardware_concurrency may return 0 when the count is unknown, and a pool without threads would
  // play nothing.
  if (o.jobs <= 0) o.jobs = int(std::max(1u, std::thread::hardware_concurrency()));
  // Every game keeps its progress in memory: a proof never touches a player's store.
  setenv("P8_STORE", ":memory:", 1);
  // The environment is set before the pool starts, because runOne passes environ to the children
  // and changing it while other threads read it would be a data race. The dummy drivers let SDL
  // run without a display or sound device.
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);

  // Filled completely before the pool starts: the threads hold references to its elements, which
  // growth would invalidate.
  std::vector<Run> runs;
  // With 5 seeds and 2 average seeds, the skills strong and average give 5 + 2 = 7 runs per level.
  auto seedsOf = [&](const std::string& skill) {
    return skill == "strong" || o.averageSeeds == 0 ? o.seeds : o.averageSeeds;
  };
  for (int level : o.levels)
    for (const std::string& skill : o.skills)
      for (int seed = 1; seed <= seedsOf(skill); ++seed) {
        Run r;
        r.level = level;
        r.skill = skill;
        r.seed = seed;
        runs.push_back(std::move(r));
      }
  const auto t0 = std::chrono::steady_clock::now();
  std::atomic<std::size_t> next{0};
  std::vector<std::thread> pool;
  for (int j = 0; j < o.jobs; ++j)
    pool.emplace_back([&] {
      // The atomic increment gives each index to one thread, so no two threads write the same Run
      // and no lock is needed. A thread ends at its first index past the end.
      for (std::size_t k; (k = next++) < runs.size();) runOne(o, runs[k]);
    });
  for (auto& t : pool) t.join();
  const double wallS = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

  // Ordered by level, then by skill name, so the tutorial comes first as level 0. rows inherits
  // this order, and writeSvg relies on it for the x axis.
  std::map<std::pair<int, std::string>, Row> table;
  std::vector<std::string> failures;
  double cpuS = 0, playedS = 0, planMs = 0, plannedShots = 0, frameCpuS = 0;
  for (const Run& r : runs) {
    Row& row = table[{r.level, r.skill}];
    row.level = r.level;
    row.skill = r.skill;
    ++row.runs;
    row.cpuS += r.cpuS;
    cpuS += r.cpuS;
    const json& j = r.report;
    // A win takes both exit status 0 and a report that says so; a game that reports a win and then
    // crashes does not count.
    const bool won = r.status == 0 && j.is_object() && j.value("result", "") == "won";
    if (won) ++row.wins;
    if (j.is_object()) {
      row.layout = j.value("layout", -1);
      row.balls = j.value("balls", 0);
      row.lives = j.value("startLives", 0);
      row.timeLimit = j.value("timeLimit", 0.0);
      row.shots.push_back(j.value("shots", 0));
      row.livesUsed.push_back(j.value("livesUsed", 0));
      row.timeUsed.push_back(j.value("timeUsed", 0.0));
      // A lost run enters as 0 instead of being left out, so it pulls the mean down: two wins with
      // 3 lives left and one loss average 2.
      row.livesLeft.push_back(won ? j.value("livesLeft", 0) : 0);
      row.timeLeft.push_back(won ? j.value("timeLeft", 0.0) : 0.0);
      const double played = double(j.value("frames", 0L)) / 60.0;
      row.playedSeconds += played;
      playedS += played;
      planMs += j.value("planCpuMs", 0.0);
      plannedShots += j.value("shots", 0);
    }
    // Other skills may lose without failing the proof. A strong run without a usable report is a
    // failure too.
    if (r.skill == "strong" && !won)
      failures.push_back(
          "level " + levelName(r.level) + " seed " + std::to_string(r.seed) + ": the strong bot " +
          (j.is_object() ? j.value("result", "?") : std::string("did not report")) +
          (j.is_object() ? " after " + std::to_string(j.value("shots", 0)) + " shots, " +
                               std::to_string(j.value("potted", 0)) + " of " +
                               std::to_string(j.value("balls", 0)) + " balls down"
                         : std::string()));
  }
  // The CPU time the bot did not report as planning is attributed to the game's frames; planMs is
  // in milliseconds, cpuS in seconds.
  frameCpuS = cpuS - planMs / 1000.0;
  std::vector<Row> rows;
  for (auto& [k, r] : table) rows.push_back(r);

  // The curve at a glance: one line per level, the strong bot's wins beside the average bot's
  // (their lives and time left are means over the runs, a lost run leaving none).
  std::string average;
  // The last skill other than strong is the one compared. If there is none, average stays empty,
  // no row matches it, and the curve table has headings only.
  for (const std::string& s : o.skills)
    if (s != "strong") average = s;
  std::string Average = average;
  if (!Average.empty()) Average[0] = char(std::toupper(static_cast<unsigned char>(Average[0])));
  std::ostringstream curve;
  curve << "| Level | Layout | Balls | Lives | Time (s) | Strong wins | Strong shots | " << Average
        << " wins | " << Average << ": lives left | " << Average << ": time left, s |\n"
        << "|---|---|---|---|---|---|---|---|---|---|\n";
  for (int level : o.levels) {
    // A level gets a line only when both skills have a row for it.
    const auto st = table.find({level, "strong"}), av = table.find({level, average});
    if (st == table.end() || av == table.end()) continue;
    const Row &a = av->second, &b = st->second;
    curve << "| " << levelName(level) << " | " << b.layout << " | " << b.balls << " | " << b.lives
          << " | " << fmt(b.timeLimit) << " | " << b.wins << "/" << b.runs << " | "
          << fmt(median(b.shots), 1) << " | " << a.wins << "/" << a.runs << " | "
          << fmt(mean(a.livesLeft), 1) << " | " << fmt(mean(a.timeLeft)) << " |\n";
  }

  std::ostringstream md;
  md << "| Level | Layout | Balls | Lives | Time (s) | Bot | Wins | Shots (median / worst) | "
        "Lives used (median / worst) | Time used, s (median / worst) | CPU (s) |\n"
        "|---|---|---|---|---|---|---|---|---|---|---|\n";
  for (const Row& r : rows)
    md << "| " << levelName(r.level) << " | " << r.layout << " | " << r.balls << " | " << r.lives
       << " | " << fmt(r.timeLimit) << " | " << r.skill << " | " << r.wins << "/" << r.runs << " | "
       << fmt(median(r.shots), 1) << " / " << fmt(worst(r.shots)) << " | "
       << fmt(median(r.livesUsed), 1) << " / " << fmt(worst(r.livesUsed)) << " | "
       << fmt(median(r.timeUsed), 1) << " / " << fmt(worst(r.timeUsed)) << " | " << fmt(r.cpuS, 1)
       << " |\n";
  std::ostringstream sum;
  sum << runs.size() << " runs (" << o.levels.size() << " levels, " << o.skills.size()
      << " skills, ";
  for (std::size_t k = 0; k < o.skills.size(); ++k)
    sum << (k ? " and " : "") << seedsOf(o.skills[k]) << " seeds " << o.skills[k];
  // The speed is game time over CPU time: 1200 s of play for 60 s of CPU prints as 20.0x. Both
  // ratios print 0 when their divisor is zero.
  sum << ") on " << o.jobs << " jobs: " << fmt(wallS, 1) << " s wall, " << fmt(cpuS, 1)
      << " s CPU; " << fmt(playedS, 0) << " s of play at 60 frames a second, "
      << fmt(cpuS > 0 ? playedS / cpuS : 0, 1) << "x real time per core; " << fmt(plannedShots, 0)
      << " planned shots at " << fmt(plannedShots > 0 ? planMs / plannedShots : 0, 1)
      << " ms CPU each; the game's frames " << fmt(frameCpuS, 1) << " s CPU\n";
  std::printf("%s\n%s", md.str().c_str(), sum.str().c_str());
  for (const auto& f : failures) std::printf("FAIL %s\n", f.c_str());
  std::printf("levelcheck --play: %s\n", failures.empty() ? "every level proven" : "FAILED");
  if (!o.markdown.empty())
    writeMarkdown(o.markdown,
                  curve.str() + "\nEvery skill's runs:\n\n" + md.str() + "\n" + sum.str());
  if (!o.svg.empty()) writeSvg(o.svg, rows, average);
  return failures.empty() ? 0 : 1;
}

}  // namespace levelcheck
