// The persistent store: typed values, persistence, erasing, damaged files and killed writers.
#include "platform/store.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "../log_capture.h"
#include "../support/read_file.h"
#include "platform/notice.h"

namespace fs = std::filesystem;

namespace p8 {
namespace {

using test::readFile;

void writeFile(const fs::path& p, std::string_view bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A fresh folder per test, removed afterwards.
class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/p8-store-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    file_ = (dir_ / "store.db").string();
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  // Files in the folder whose name starts with prefix.
  std::vector<fs::path> filesStartingWith(const std::string& prefix) const {
    std::vector<fs::path> out;
    for (auto& e : fs::directory_iterator(dir_)) {
      if (e.path().filename().string().rfind(prefix, 0) == 0) out.push_back(e.path());
    }
    return out;
  }

  fs::path dir_;
  std::string file_;
};

TEST_F(StoreTest, AbsentAndMismatchedKeysGiveTheCallersDefault) {
  auto s = Store::open(file_);
  ASSERT_FALSE(s->inMemory());
  EXPECT_EQ(s->getInt("none"), 0);
  EXPECT_EQ(s->getInt("none", 7), 7);
  EXPECT_EQ(s->getFloat("none"), 0.f);
  EXPECT_EQ(s->getFloat("none", 2.5f), 2.5f);
  EXPECT_EQ(s->getString("none"), "");
  EXPECT_EQ(s->getString("none", "dflt"), "dflt");
  EXPECT_FALSE(s->hasKey("none"));

  // Each key is read back only by the accessor of the type it was written with.
  s->setInt("i", 3);
  s->setFloat("f", 0.75f);
  s->setString("t", "12");
  EXPECT_EQ(s->getFloat("i", -1.f), -1.f);
  EXPECT_EQ(s->getString("i", "d"), "d");
  EXPECT_EQ(s->getInt("f", -1), -1);
  EXPECT_EQ(s->getString("f", "d"), "d");
  EXPECT_EQ(s->getInt("t", -1), -1);
  EXPECT_EQ(s->getFloat("t", -1.f), -1.f);
  EXPECT_EQ(s->typeOf("i"), StoreType::Int);
  EXPECT_EQ(s->typeOf("f"), StoreType::Float);
  EXPECT_EQ(s->typeOf("t"), StoreType::Text);

  // Rewriting a key with another type replaces value and type.
  s->setFloat("i", 1.5f);
  EXPECT_EQ(s->getInt("i", -1), -1);
  EXPECT_EQ(s->getFloat("i"), 1.5f);
}

TEST_F(StoreTest, ValuesSurviveReopenExactly) {
  const std::string withNul("a\0b", 3);
  const std::string big(100000, 'x');
  {
    auto s = Store::open(file_);
    s->setInt("max", INT_MAX);
    s->setInt("min", INT_MIN);
    s->setInt("zero", 0);
    s->setFloat("third", 1.f / 3.f);
    s->setFloat("tiny", 1e-40f);  // subnormal
    s->setFloat("inf", -INFINITY);
    s->setFloat("nan", NAN);
    s->setString("empty", "");
    s->setString("nul", withNul);
    s->setString("utf8", "Kö 8 ♠");
    s->setString("big", big);
    s->setInt("overwritten", 1);
    s->setInt("overwritten", 2);
    // Writes go ahead into a log beside the file (write-ahead logging).
    EXPECT_TRUE(fs::exists(file_ + "-wal"));
  }
  auto s = Store::open(file_);
  EXPECT_EQ(s->getInt("max"), INT_MAX);
  EXPECT_EQ(s->getInt("min"), INT_MIN);
  EXPECT_TRUE(s->hasKey("zero"));
  EXPECT_EQ(s->getFloat("third"), 1.f / 3.f);
  EXPECT_EQ(s->getFloat("tiny"), 1e-40f);
  EXPECT_EQ(s->getFloat("inf"), -INFINITY);
  EXPECT_TRUE(std::isnan(s->getFloat("nan", 1.f)));
  EXPECT_TRUE(s->hasKey("empty"));
  EXPECT_EQ(s->getString("empty", "d"), "");
  EXPECT_EQ(s->getString("nul"), withNul);
  EXPECT_EQ(s->getString("utf8"), "Kö 8 ♠");
  EXPECT_EQ(s->getString("big"), big);
  EXPECT_EQ(s->getInt("overwritten"), 2);
  EXPECT_TRUE(filesStartingWith("store.db.corrupt").empty());
}

TEST_F(StoreTest, DeleteKeyAndDeleteAllLastAcrossReopen) {
  {
    auto s = Store::open(file_);
    for (const char* k : {"a", "b", "c"}) s->setInt(k, 1);
    s->deleteKey("b");
    s->deleteKey("never-there");
    EXPECT_TRUE(s->hasKey("a"));
    EXPECT_FALSE(s->hasKey("b"));
  }
  {
    auto s = Store::open(file_);
    EXPECT_TRUE(s->hasKey("a"));
    EXPECT_FALSE(s->hasKey("b"));
    EXPECT_TRUE(s->deleteAll());
    EXPECT_FALSE(s->hasKey("a"));
    EXPECT_FALSE(s->hasKey("c"));
    s->setInt("after", 5);  // still writable after an erase
  }
  auto s = Store::open(file_);
  EXPECT_FALSE(s->hasKey("a"));
  EXPECT_FALSE(s->hasKey("c"));
  EXPECT_EQ(s->getInt("after"), 5);
}

TEST_F(StoreTest, KeysAndValuesReachTheFileLiterally) {
  const std::vector<std::string> keys = {
      "Score",
      "score",  // keys are case-sensitive
      "",
      "'; DROP TABLE prefs; --",
      "\"quoted\" key",
      "Robert'); DELETE FROM prefs WHERE ('1'='1",
      "?1",
      "%s%n",
      std::string("nul\0inside", 10),
      std::string("nul\0other", 9),
  };
  {
    auto s = Store::open(file_);
    for (size_t i = 0; i < keys.size(); ++i) {
      ASSERT_TRUE(s->setInt(keys[i], static_cast<int>(i) + 100)) << i;
      ASSERT_TRUE(s->setString(keys[i] + "#text", keys[i])) << i;
    }
  }
  auto s = Store::open(file_);
  for (size_t i = 0; i < keys.size(); ++i) {
    EXPECT_EQ(s->getInt(keys[i]), static_cast<int>(i) + 100) << i;
    EXPECT_EQ(s->getString(keys[i] + "#text"), keys[i]) << i;
  }
  s->deleteKey("'; DROP TABLE prefs; --");
  EXPECT_FALSE(s->hasKey("'; DROP TABLE prefs; --"));
  EXPECT_EQ(s->getInt("Score"), 100);
}

// Bytes that are no usable store, each of which must be kept aside and replaced.
struct Damage {
  const char* name;
  std::string (*make)(const std::string& healthy);  // from a healthy store's bytes
  bool withLog;                                     // also leave a -wal and -shm behind
};

void PrintTo(const Damage& d, std::ostream* os) { *os << d.name; }

std::string notADatabase(const std::string&) { return "these are not the pages you want\n"; }
std::string headerOnly(const std::string& h) {
  return h.substr(0, 100) + std::string(4000, '\x7f');
}
std::string damagedPage(const std::string& h) {
  std::string b = h;
  for (size_t i = 2 * 4096 + 100; i < 2 * 4096 + 400 && i < b.size(); ++i) b[i] = '\xab';
  return b;
}
std::string truncated(const std::string& h) { return h.substr(0, h.size() / 2 + 17); }

const Damage kDamages[] = {
    {"NotADatabase", notADatabase, true},
    {"HeaderThenGarbage", headerOnly, false},
    {"DamagedPage", damagedPage, false},
    {"Truncated", truncated, false},
};

class DamagedStoreTest : public StoreTest, public ::testing::WithParamInterface<Damage> {};

TEST_P(DamagedStoreTest, IsKeptAsideAndReplacedByAFreshStore) {
  {
    auto s = Store::open(file_);
    for (int i = 0; i < 2000; ++i) s->setInt("key" + std::to_string(i), i);
  }
  const std::string bad = GetParam().make(readFile(file_));
  writeFile(file_, bad);
  if (GetParam().withLog) {
    writeFile(file_ + "-wal", "stale log");
    writeFile(file_ + "-shm", "stale index");
  }

  {
    auto s = Store::open(file_);
    ASSERT_FALSE(s->inMemory());
    EXPECT_EQ(s->path(), file_);
    EXPECT_FALSE(s->hasKey("key1"));
    EXPECT_TRUE(s->setInt("Score", 9));
  }
  auto kept = filesStartingWith("store.db.corrupt-");
  std::set<std::string> names;
  for (auto& p : kept) names.insert(p.filename().string());
  ASSERT_FALSE(kept.empty());
  const fs::path main = *std::min_element(kept.begin(), kept.end());
  EXPECT_EQ(readFile(main), bad) << "the damaged store must be kept byte for byte";
  if (GetParam().withLog) {
    EXPECT_EQ(names.count(main.filename().string() + "-wal"), 1u);
    EXPECT_EQ(readFile(main.string() + "-wal"), "stale log");
    EXPECT_EQ(names.count(main.filename().string() + "-shm"), 1u);
  }

  // The fresh store is a normal one: it persists and is not moved aside again.
  auto s = Store::open(file_);
  EXPECT_EQ(s->getInt("Score"), 9);
  EXPECT_EQ(filesStartingWith("store.db.corrupt-").size(), kept.size());
}

INSTANTIATE_TEST_SUITE_P(Damages, DamagedStoreTest, ::testing::ValuesIn(kDamages),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StoreTest, ForeignDatabasesAreKeptAsideUntouched) {
  // Somebody else's database, one of ours from an unknown later version, and one with our mark
  // but another table layout.
  const char* scripts[] = {
      "CREATE TABLE notes(id INTEGER PRIMARY KEY, body TEXT); INSERT INTO notes VALUES(1, 'x');",
      "CREATE TABLE prefs(key TEXT PRIMARY KEY, type INTEGER, value) WITHOUT ROWID;"
      "PRAGMA application_id = 1345866582; PRAGMA user_version = 2;",
      "CREATE TABLE prefs(k TEXT, v TEXT); PRAGMA application_id = 1345866582;"
      "PRAGMA user_version = 1;",
  };
  for (int n = 0; n < 3; ++n) {
    SCOPED_TRACE(scripts[n]);
    const std::string name = "other" + std::to_string(n) + ".db";
    const std::string file = (dir_ / name).string();
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, scripts[n], nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const std::string before = readFile(file);

    auto s = Store::open(file);
    EXPECT_FALSE(s->inMemory());
    EXPECT_TRUE(s->setInt("Score", 1));
    s.reset();
    auto kept = filesStartingWith(name + ".corrupt-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(readFile(kept[0]), before);
    EXPECT_EQ(Store::open(file)->getInt("Score"), 1);
  }
}

TEST_F(StoreTest, UnusablePlacesFallBackToMemoryAndLeaveFilesAlone) {
  writeFile(dir_ / "plain-file", "not a folder");
  fs::create_directory(dir_ / "a-folder");
  for (const fs::path& p : {dir_ / "plain-file" / "store.db", dir_ / "a-folder"}) {
    SCOPED_TRACE(p.string());
    auto s = Store::open(p.string());
    EXPECT_TRUE(s->inMemory());
    EXPECT_TRUE(s->setInt("Score", 4));
    EXPECT_EQ(s->getInt("Score"), 4);
  }
  EXPECT_EQ(readFile(dir_ / "plain-file"), "not a folder");
  EXPECT_TRUE(fs::is_directory(dir_ / "a-folder"));
  EXPECT_TRUE(filesStartingWith("a-folder.corrupt").empty());
}

TEST_F(StoreTest, MissingFoldersAreCreated) {
  const std::string nested = (dir_ / "x" / "y" / "store.db").string();
  {
    auto s = Store::open(nested);
    EXPECT_FALSE(s->inMemory());
    s->setInt("k", 1);
  }
  EXPECT_EQ(Store::open(nested)->getInt("k"), 1);
}

// A child process writes increasing values and reports each one after its write returned; it is
// killed at an arbitrary moment. Every reported value must be in the file afterwards.
TEST_F(StoreTest, KilledWriterKeepsEveryCommittedValue) {
  for (int round = 0; round < 4; ++round) {
    SCOPED_TRACE(round);
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      auto s = Store::open(file_);
      for (int i = 0;; ++i) {
        const std::string k = "r" + std::to_string(round) + "/" + std::to_string(i);
        if (!s->setInt(k, i) || !s->setString(k + "t", std::to_string(i)) ||
            !s->setInt("last" + std::to_string(round), i)) {
          _exit(2);
        }
        if (write(fds[1], &i, sizeof i) != sizeof i) _exit(3);
      }
    }
    close(fds[1]);
    int last = -1, got = 0;
    const int killAfter = 50 + round * 137;
    while (last < killAfter && read(fds[0], &got, sizeof got) == sizeof got) last = got;
    kill(pid, SIGKILL);
    while (read(fds[0], &got, sizeof got) == sizeof got) last = got;  // reports in flight
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status)) << "writer stopped by itself, status " << status;
    ASSERT_GE(last, killAfter);

    auto s = Store::open(file_);
    ASSERT_FALSE(s->inMemory());
    for (int i = 0; i <= last; ++i) {
      const std::string k = "r" + std::to_string(round) + "/" + std::to_string(i);
      ASSERT_EQ(s->getInt(k, -1), i) << k;
      ASSERT_EQ(s->getString(k + "t"), std::to_string(i)) << k;
    }
    // The kill may land after a write and before its report, never before a report.
    EXPECT_GE(s->getInt("last" + std::to_string(round), -1), last);
    EXPECT_TRUE(filesStartingWith("store.db.corrupt").empty());
  }
}

// Another program's connection to a store file, holding its write lock while it lives.
class Locker {
 public:
  explicit Locker(const std::string& file) {
    EXPECT_EQ(sqlite3_open(file.c_str(), &db_), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  }
  ~Locker() { release(); }
  void release() {
    if (!db_) return;
    sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db_);
    db_ = nullptr;
  }

 private:
  sqlite3* db_ = nullptr;
};

// The value of `key` as the file holds it, read past the store (-1 when absent).
long long intInFile(const std::string& file, const char* key) {
  sqlite3* db = nullptr;
  long long v = -1;
  if (sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM prefs WHERE key = ?1", -1, &st, nullptr) ==
        SQLITE_OK) {
      sqlite3_bind_text(st, 1, key, -1, SQLITE_STATIC);
      if (sqlite3_step(st) == SQLITE_ROW) v = sqlite3_column_int64(st, 0);
    }
    sqlite3_finalize(st);
  }
  sqlite3_close(db);
  return v;
}

bool eventually(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  return done();
}

// A store locked by another program: no write waits for the lock (it used to take the 2 s busy
// timeout each), every read sees the new values at once, the player is told once, and the kept
// changes reach the file when the lock goes, in the background or at close.
TEST_F(StoreTest, LockedFileNeverStallsAWriteAndCatchesUpLater) {
  Store::open(file_)->setInt("Score", 1);
  testing::LogCapture log;
  auto s = Store::open(file_);
  {
    Locker other(file_);
    for (int i = 2; i <= 6; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      EXPECT_FALSE(s->setInt("Score", i)) << "not in the file yet";
      s->setString("note", "kept " + std::to_string(i));
      const auto took = std::chrono::steady_clock::now() - t0;
      EXPECT_LT(took, std::chrono::milliseconds(300)) << "write " << i << " waited for the lock";
      EXPECT_EQ(s->getInt("Score"), i);
    }
    EXPECT_EQ(s->getString("note"), "kept 6");
    EXPECT_EQ(s->pendingWrites(), 2u) << "only the newest value of each key is kept";
    EXPECT_EQ(log.count("in use by another program"), 1);
    EXPECT_EQ(intInFile(file_, "Score"), 1);
  }
  EXPECT_TRUE(eventually([&] { return s->pendingWrites() == 0; })) << "retried off the frame";
  EXPECT_EQ(intInFile(file_, "Score"), 6);
  EXPECT_EQ(log.count("saved to"), 1);

  {  // Released just before the game closes: the last try at close saves it.
    Locker other(file_);
    s->setInt("Score", 7);
    other.release();
    s.reset();
  }
  EXPECT_EQ(intInFile(file_, "Score"), 7);
  EXPECT_EQ(Store::open(file_)->getString("note"), "kept 6");
}

// A file in rollback-journal mode held by another program can still be read: the store gives
// its values instead of defaults and keeps the writes until the file is free.
TEST_F(StoreTest, LockedRollbackFileIsStillRead) {
  {
    auto s = Store::open(file_);
    s->setInt("ReachLevel", 5);
    s->setString("ownedCues", R"({"list":[1]})");
  }
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  Locker other(file_);
  auto s = Store::open(file_);
  EXPECT_FALSE(s->inMemory());
  EXPECT_EQ(s->getInt("ReachLevel", 1), 5);
  EXPECT_EQ(s->getString("ownedCues"), R"({"list":[1]})");
  s->setInt("ReachLevel", 6);
  EXPECT_EQ(s->getInt("ReachLevel", 1), 6);
  other.release();
  EXPECT_TRUE(s->flush());
  EXPECT_EQ(intInFile(file_, "ReachLevel"), 6);
}

// Runs `body` as an ordinary user in a child process, so that file modes apply even when the
// tests run as root. `body` returns what went wrong, empty when all went well.
std::string asOrdinaryUser(const std::function<std::string()>& body) {
  int fds[2];
  if (pipe(fds) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid < 0) return "no fork";
  if (pid == 0) {
    close(fds[0]);
    std::string problems;
    if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) {
      problems = "cannot drop root";
    } else {
      problems = body();
    }
    const ssize_t n = write(fds[1], problems.data(), problems.size());
    _exit(n == static_cast<ssize_t>(problems.size()) ? 0 : 1);
  }
  close(fds[1]);
  std::string out;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) out += " (child failed)";
  return out;
}

// A store that can be read but not written (the file read-only, or its folder, in either journal
// mode) gives its values, says once at open that progress will not be saved, keeps the game's
// changes in memory without a log line per write, and leaves the file as it was.
TEST_F(StoreTest, ReadOnlyFilesAndFoldersAreReadAndLeftAlone) {
  const struct {
    const char* name;
    bool rollback;  // else write-ahead log
    bool folderReadOnly;
  } cases[] = {{"file-wal", false, false},
               {"file-rollback", true, false},
               {"folder-wal", false, true},
               {"folder-rollback", true, true}};
  fs::permissions(dir_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path folder = dir_ / c.name;
    fs::create_directory(folder);
    const std::string file = (folder / "store.db").string();
    {
      auto s = Store::open(file);
      s->setInt("Score", 7);
      s->setFloat("SoundVolume", 0.25f);
    }
    if (c.rollback) {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
      sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
      sqlite3_close(db);
    }
    const std::string before = readFile(file);
    if (c.folderReadOnly) {
      // The file itself belongs to the ordinary user; only the folder is closed to it.
      ASSERT_EQ(chown(file.c_str(), geteuid() == 0 ? 65534 : geteuid(), static_cast<gid_t>(-1)), 0);
      fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec |
                                  fs::perms::group_read | fs::perms::group_exec |
                                  fs::perms::others_read | fs::perms::others_exec);
    } else {
      fs::permissions(folder, fs::perms::all);
      fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    const std::string problems = asOrdinaryUser([&file] {
      std::string p;
      testing::LogCapture log;
      auto s = Store::open(file);
      if (s->inMemory()) p += " fell back to memory;";
      if (!s->readOnly()) p += " not read-only;";
      if (s->getInt("Score") != 7) p += " Score not read;";
      if (s->getFloat("SoundVolume") != 0.25f) p += " volume not read;";
      if (log.count("will not be saved") != 1) p += " not told once at open;";
      for (int i = 0; i < 3; ++i) s->setInt("Score", 8 + i);
      if (s->getInt("Score") != 10) p += " write not seen by the next read;";
      if (log.lines().size() != 1) p += " writes logged: " + log.lines().back() + ";";
      return p;
    });
    EXPECT_EQ(problems, "");
    EXPECT_EQ(readFile(file), before);
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(Store::open(file)->getInt("Score"), 7);
  }
}

TEST_F(StoreTest, PlayerPrefsOpensLazilyAtTheEnvironmentsPath) {
  const std::string envFile = (dir_ / "env.db").string();
  const char* old = std::getenv("P8_STORE");
  const std::string saved = old ? old : "";
  setenv("P8_STORE", envFile.c_str(), 1);
  PlayerPrefs::close();
  EXPECT_EQ(PlayerPrefs::path(), "");
  EXPECT_EQ(Store::defaultPath(), envFile);
  PlayerPrefs::setInt("Score", 12);  // first use opens the store
  EXPECT_EQ(PlayerPrefs::path(), envFile);

  PlayerPrefs::open(file_);  // a named file wins over the environment
  EXPECT_EQ(PlayerPrefs::path(), file_);
  EXPECT_FALSE(PlayerPrefs::hasKey("Score"));
  PlayerPrefs::setString("t", "v");
  PlayerPrefs::setFloat("f", 0.5f);
  PlayerPrefs::deleteKey("t");
  EXPECT_FALSE(PlayerPrefs::hasKey("t"));
  EXPECT_EQ(PlayerPrefs::getFloat("f"), 0.5f);
  PlayerPrefs::deleteAll();
  EXPECT_FALSE(PlayerPrefs::hasKey("f"));

  PlayerPrefs::close();
  EXPECT_EQ(PlayerPrefs::getInt("Score"), 12);
  EXPECT_EQ(PlayerPrefs::path(), envFile);
  PlayerPrefs::close();
  if (old) {
    setenv("P8_STORE", saved.c_str(), 1);
  } else {
    unsetenv("P8_STORE");
  }
}

// --- a full disk, below SQLite -----------------------------------------------------------------

// A disk with no room left, as SQLite meets it: files open (an empty one can still be made) and
// read as they are, and every write, resize or log index fails with `code` (SQLITE_FULL or
// SQLITE_IOERR). Registered as the default file system while it lives; fill() and free() switch
// the failures on and off for connections opened through it.
class FullDisk {
 public:
  explicit FullDisk(int code, bool full = true) {
    code_ = code;
    full_ = full;
    real_ = sqlite3_vfs_find(nullptr);
    vfs_ = *real_;
    vfs_.zName = "p8-full-disk";
    vfs_.szOsFile = static_cast<int>(sizeof(File)) + real_->szOsFile;
    vfs_.xOpen = &FullDisk::open;
    vfs_.pNext = nullptr;
    EXPECT_EQ(sqlite3_vfs_register(&vfs_, 1), SQLITE_OK);
  }
  ~FullDisk() { sqlite3_vfs_unregister(&vfs_); }
  void fill() { full_ = true; }
  void free() { full_ = false; }

 private:
  struct File {
    sqlite3_file base;
    sqlite3_file* real;
  };
  static sqlite3_file* real(sqlite3_file* f) { return reinterpret_cast<File*>(f)->real; }

  static int open(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out) {
    auto* file = reinterpret_cast<File*>(f);
    file->real = reinterpret_cast<sqlite3_file*>(file + 1);
    file->base.pMethods = nullptr;
    const int rc = real_->xOpen(real_, name, file->real, flags, out);
    if (rc != SQLITE_OK) return rc;
    static const sqlite3_io_methods methods = {
        3,
        [](sqlite3_file* f) {
          const int rc = real(f)->pMethods->xClose(real(f));
          return rc;
        },
        [](sqlite3_file* f, void* b, int n, sqlite3_int64 at) {
          return real(f)->pMethods->xRead(real(f), b, n, at);
        },
        [](sqlite3_file* f, const void* b, int n, sqlite3_int64 at) {
          return full_ ? code_ : real(f)->pMethods->xWrite(real(f), b, n, at);
        },
        [](sqlite3_file* f, sqlite3_int64 size) {
          return full_ ? code_ : real(f)->pMethods->xTruncate(real(f), size);
        },
        [](sqlite3_file* f, int flags) { return real(f)->pMethods->xSync(real(f), flags); },
        [](sqlite3_file* f, sqlite3_int64* size) {
          return real(f)->pMethods->xFileSize(real(f), size);
        },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xLock(real(f), l); },
        [](sqlite3_file* f, int l) { return real(f)->pMethods->xUnlock(real(f), l); },
        [](sqlite3_file* f, int* out) {
          return real(f)->pMethods->xCheckReservedLock(real(f), out);
        },
        [](sqlite3_file* f, int op, void* arg) {
          return real(f)->pMethods->xFileControl(real(f), op, arg);
        },
        [](sqlite3_file* f) { return real(f)->pMethods->xSectorSize(real(f)); },
        [](sqlite3_file* f) { return real(f)->pMethods->xDeviceCharacteristics(real(f)); },
        [](sqlite3_file* f, int region, int size, int extend, void volatile** out) {
          // The log's index lives in a file of its own that has to grow.
          if (full_) return code_ == SQLITE_FULL ? SQLITE_FULL : SQLITE_IOERR_SHMSIZE;
          return real(f)->pMethods->xShmMap(real(f), region, size, extend, out);
        },
        [](sqlite3_file* f, int at, int n, int flags) {
          return real(f)->pMethods->xShmLock(real(f), at, n, flags);
        },
        [](sqlite3_file* f) { real(f)->pMethods->xShmBarrier(real(f)); },
        [](sqlite3_file* f, int del) { return real(f)->pMethods->xShmUnmap(real(f), del); },
        [](sqlite3_file*, sqlite3_int64, int, void** out) {
          *out = nullptr;  // no memory mapping: every read goes through xRead
          return SQLITE_OK;
        },
        [](sqlite3_file*, sqlite3_int64, void*) { return SQLITE_OK; },
    };
    file->base.pMethods = &methods;
    return SQLITE_OK;
  }

  static inline sqlite3_vfs* real_ = nullptr;
  static inline int code_ = SQLITE_FULL;
  static inline bool full_ = true;
  sqlite3_vfs vfs_{};
};

void makeStore(const std::string& file, bool rollback) {
  auto s = Store::open(file);
  s->setInt("Score", 100);
  s->setInt("ReachLevel", 9);
  s->setFloat("SoundVolume", 0.5f);
  s.reset();
  if (rollback) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &db), SQLITE_OK);
    sqlite3_exec(db, "PRAGMA journal_mode=DELETE", nullptr, nullptr, nullptr);
    sqlite3_close(db);
  }
}

// On a full disk (or one that fails its writes) a healthy store is still read: the player keeps
// the coins and levels the file holds, is told once that nothing will be saved, and the file
// and its folder are left exactly as they were.
TEST_F(StoreTest, FullDiskStillGivesTheStoredValues) {
  for (int code : {SQLITE_FULL, SQLITE_IOERR}) {
    for (bool rollback : {false, true}) {
      SCOPED_TRACE(std::string(code == SQLITE_FULL ? "full" : "io error") +
                   (rollback ? ", rollback journal" : ", write-ahead log"));
      notices::reset();
      makeStore(file_, rollback);
      const std::string before = readFile(file_);
      const auto filesBefore = filesStartingWith("store.db");
      {
        FullDisk disk(code);
        testing::LogCapture log;
        auto s = Store::open(file_);
        EXPECT_FALSE(s->inMemory());
        EXPECT_TRUE(s->readOnly());
        EXPECT_EQ(s->getInt("Score"), 100);
        EXPECT_EQ(s->getInt("ReachLevel"), 9);
        EXPECT_EQ(s->getFloat("SoundVolume"), 0.5f);
        EXPECT_FALSE(s->setInt("Score", 101));
        EXPECT_EQ(s->getInt("Score"), 101);
        EXPECT_EQ(log.count("will not be saved"), 1);
        EXPECT_EQ(notices::take(), Notice::StoreReadOnly);
        EXPECT_EQ(notices::take(), std::nullopt);
      }
      EXPECT_EQ(readFile(file_), before);
      EXPECT_EQ(filesStartingWith("store.db"), filesBefore) << "no file made or left";
      EXPECT_EQ(Store::open(file_)->getInt("Score"), 100);
      fs::remove(file_);
    }
  }
}

// A store that cannot even be made leaves nothing behind (no empty store, no log beside it),
// and neither does a path that is no file at all.
TEST_F(StoreTest, FailedOpensLeaveNoStrayFiles) {
  for (int code : {SQLITE_FULL, SQLITE_IOERR}) {
    notices::reset();
    {
      FullDisk disk(code);
      auto s = Store::open(file_);
      EXPECT_TRUE(s->inMemory());
      EXPECT_TRUE(s->setInt("Score", 2));
      EXPECT_EQ(s->getInt("Score"), 2);
    }
    EXPECT_TRUE(fs::is_empty(dir_)) << fs::directory_iterator(dir_)->path();
    EXPECT_EQ(notices::take(), Notice::StoreReadOnly);
  }
  const bool hadJournal = fs::exists("/dev/null-journal");
  EXPECT_TRUE(Store::open("/dev/null")->inMemory());
  if (!hadJournal) {
    EXPECT_FALSE(fs::exists("/dev/null-journal"));
  }
}

// The disk fills while the game runs: changes are kept and the player told once; when room comes
// back they reach the file and the player hears that they did.
TEST_F(StoreTest, DiskFullMidRunKeepsChangesUntilThereIsRoom) {
  notices::reset();
  FullDisk disk(SQLITE_FULL, /*full=*/false);
  auto s = Store::open(file_);
  ASSERT_FALSE(s->readOnly());
  s->setInt("Score", 1);
  disk.fill();
  for (int i = 0; i < 3; ++i) s->addInt("Score", 1);
  s->setInt("ReachLevel", 4);
  EXPECT_EQ(s->getInt("Score"), 4);
  EXPECT_GT(s->pendingWrites(), 0u);
  EXPECT_EQ(notices::take(), Notice::StoreBusy);
  EXPECT_EQ(notices::take(), std::nullopt) << "told once";
  disk.free();
  EXPECT_TRUE(eventually([&] { return s->pendingWrites() == 0; }));
  EXPECT_EQ(notices::take(), Notice::StoreSavedLater);
  EXPECT_EQ(intInFile(file_, "Score"), 4);
  EXPECT_EQ(intInFile(file_, "ReachLevel"), 4);

  disk.fill();
  s->setInt("Score", 5);
  s.reset();
  EXPECT_EQ(notices::take(), Notice::StoreNotSavedAtExit);
}

// --- counters ----------------------------------------------------------------------------------

// Counters stop at their limits instead of wrapping (which UBSan reports and a release build
// shows as a negative coin count).
TEST_F(StoreTest, CountersSaturateAtTheirLimits) {
  auto s = Store::open(file_);
  const struct {
    int start, delta, lo, hi, want;
  } cases[] = {
      {INT_MAX, 1, 0, INT_MAX, INT_MAX},  // a pot at the limit
      {INT_MAX - 1, 5, 0, INT_MAX, INT_MAX},
      {3, -10, 0, INT_MAX, 0},  // a price above the coins
      {-5, 1, 0, INT_MAX, 1},   // a negative count counts from 0
      {INT_MIN, -1, INT_MIN, INT_MAX, INT_MIN},
      {7, 2, 0, INT_MAX, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + " + " + std::to_string(c.delta));
    s->setInt("n", c.start);
    s->addInt("n", c.delta, c.lo, c.hi);
    EXPECT_EQ(s->getInt("n"), c.want);
    EXPECT_EQ(intInFile(file_, "n"), c.want);
  }
  s->deleteKey("n");
  s->addInt("n", 2, 0, INT_MAX, 10);
  EXPECT_EQ(s->getInt("n"), 12) << "an absent counter starts from its default";
  s->setInt("r", INT_MAX);
  s->raiseInt("r", 5);
  EXPECT_EQ(s->getInt("r"), INT_MAX);
}

// Two copies of the game on one store: each pot and each unlock builds on what the other copy
// committed, also while one of them is locked out for a while.
TEST_F(StoreTest, TwoCopiesNeverLoseEachOthersCounters) {
  Store::open(file_)->setInt("Score", 100);
  auto a = Store::open(file_);
  auto b = Store::open(file_);
  for (int i = 0; i < 3; ++i) {
    a->addInt("Score", 1, 0, INT_MAX);
    b->addInt("Score", 1, 0, INT_MAX);
  }
  EXPECT_EQ(intInFile(file_, "Score"), 106);
  EXPECT_EQ(b->getInt("Score"), 106) << "the last writer sees both";

  a->raiseInt("ReachLevel", 7, 1);
  b->raiseInt("ReachLevel", 3, 1);  // b won an earlier level
  EXPECT_EQ(intInFile(file_, "ReachLevel"), 7);
  EXPECT_EQ(b->getInt("ReachLevel"), 7);

  {
    Locker other(file_);
    a->addInt("Score", 2, 0, INT_MAX);
    a->addInt("Score", -1, 0, INT_MAX);
    a->raiseInt("ReachLevel", 8, 1);
    a->raiseInt("ReachLevel", 5, 1);
    EXPECT_EQ(a->getInt("Score"), 105 + 1) << "a saw 105 when it last wrote";
  }
  b->addInt("Score", 10, 0, INT_MAX);  // before or after a's kept changes land
  EXPECT_TRUE(eventually([&] { return a->pendingWrites() == 0; }));
  EXPECT_EQ(intInFile(file_, "Score"), 106 + 10 + 1);
  EXPECT_EQ(intInFile(file_, "ReachLevel"), 8);
  a->addInt("Score", 0, 0, INT_MAX);
  EXPECT_EQ(a->getInt("Score"), 117) << "a catches up with b's coins at its next write";
}

// --- values stored in another form than their type -----------------------------------------

// Raw rows as a hand edit or another tool may leave them. A number in another form is read as
// that number; a value that cannot be read is moved to prefs_aside with its bytes (and logged)
// rather than replaced without a word by the game's next write.
TEST_F(StoreTest, ValuesOfTheWrongFormAreReadOrKeptAside) {
  Store::open(file_)->setInt("seed", 1);
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "PRAGMA ignore_check_constraints = 1;"
                           "INSERT INTO prefs VALUES"
                           "('ReachLevel', 1, '7'), ('Score', 1, '100'), ('Whole', 1, 7.0),"
                           "('Neg', 1, '-12'), ('Vol', 2, '0.5'), ('VolInt', 2, 1),"
                           "('Big', 1, 1099511627776), ('Word', 1, 'abc'), ('Spaced', 1, ' 3'),"
                           "('Hex', 1, '0x10'), ('Half', 1, 2.5), ('Blob', 1, x'00ff'),"
                           "('Null', 1, NULL), ('BadVol', 2, 'loud'), ('Name', 3, 12),"
                           "('Odd', 9, 1)",
                           nullptr, nullptr, nullptr),
              SQLITE_OK)
        << sqlite3_errmsg(db);
    sqlite3_close(db);
  }
  const char* aside[] = {"Big",  "Word", "Spaced", "Hex",  "Half",
                         "Blob", "Null", "BadVol", "Name", "Odd"};
  testing::LogCapture log;
  {
    auto s = Store::open(file_);
    EXPECT_EQ(s->getInt("ReachLevel"), 7);
    EXPECT_EQ(s->getInt("Score"), 100);
    EXPECT_EQ(s->getInt("Whole"), 7);
    EXPECT_EQ(s->getInt("Neg"), -12);
    EXPECT_EQ(s->getFloat("Vol"), 0.5f);
    EXPECT_EQ(s->getFloat("VolInt"), 1.f);
    for (const char* k : aside) {
      EXPECT_FALSE(s->hasKey(k)) << k;
      EXPECT_EQ(log.count(std::string("\"") + k + "\""), 1) << k;
    }
    EXPECT_EQ(log.count("'1099511627776'"), 1) << "the bytes are in the log";
    EXPECT_EQ(log.count("'\\x00\\xff'"), 1);
    s->addInt("Score", 3, 0, INT_MAX);
    s->setInt("Big", 3);  // the game's next write
  }
  EXPECT_EQ(intInFile(file_, "Score"), 103);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(file_.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT key, quote(value) FROM prefs_aside ORDER BY key", -1,
                               &st, nullptr),
            SQLITE_OK);
  std::string kept;
  while (sqlite3_step(st) == SQLITE_ROW)
    kept += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) + "=" +
            reinterpret_cast<const char*>(sqlite3_column_text(st, 1)) + " ";
  sqlite3_finalize(st);
  sqlite3_close(db);
  EXPECT_EQ(kept,
            "BadVol='loud' Big=1099511627776 Blob=X'00FF' Half=2.5 Hex='0x10' Name=12 Null=NULL "
            "Odd=1 Spaced=' 3' Word='abc' ");
  log.clear();
  auto s = Store::open(file_);
  EXPECT_EQ(s->getInt("Big"), 3);
  EXPECT_EQ(log.count("cannot be read"), 0) << "kept aside once, not again at every start";
}

}  // namespace
}  // namespace p8
