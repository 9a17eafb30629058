// The persistent key-value store: typed ints, floats and texts under string keys, kept in one
// SQLite file so that progress and settings survive restarts, crashes and power cuts.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace p8 {

// The kind of value a key holds; a read of another kind gives the caller's default. A value whose
// bytes are another kind than its key's (an int stored as the text "7") is read as its kind when
// it can be; one that cannot be read at all is moved to the table "prefs_aside" at open, logged
// with its key and bytes, and the key reads as absent.
enum class StoreType { Int = 1, Float = 2, Text = 3 };

// How hard a write is pushed to the disk before it returns. Both survive the process being
// killed at any moment and never leave the file unreadable; Full also survives a power cut
// right after the write, at the cost of one disk flush per write.
enum class StoreSync { Normal, Full };

// One open store file (or, when no file could be used, an in-memory stand-in). Every value is
// read from the file once, at open, and kept in memory: reads never wait for the disk or for a
// lock. Every write is seen by the next read at once and goes to the file as its own committed
// transaction without waiting for a lock: when another program holds the file, or the write
// fails, the change stays in memory and is retried off the frame until it lands.
//
// Several copies of the game may share one file (two windows, two browser tabs): a counter
// changed through addInt() or raiseInt() is read, changed and written in one transaction, so
// no copy's committed change to it is lost. What the player should know (nothing will be
// saved, saving is delayed, saved after all, a damaged store replaced) is posted as a Notice.
class Store {
 public:
  // Path that selects the in-memory store.
  static constexpr std::string_view kMemoryPath = ":memory:";

  // Opens `path`, or the default path when `path` is empty. Never fails: an unreadable or corrupt
  // file is renamed aside (kept for inspection) and replaced by a fresh store; a file that can be
  // read but not written (read-only file or folder) gives its values and keeps changes in memory;
  // when no file can be used at all the store lives in memory for this run. All are logged.
  static std::unique_ptr<Store> open(std::string_view path = {},
                                     StoreSync sync = StoreSync::Normal);

  // The file used when nobody names one: $P8_STORE if set, else "store.db" in the platform's
  // per-user data folder. Empty when neither is available.
  static std::string defaultPath();

  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  int getInt(std::string_view key, int def = 0);
  float getFloat(std::string_view key, float def = 0.f);
  std::string getString(std::string_view key, std::string_view def = {});
  // Writes return false when the value is only in memory for now (kept for a retry, or the file
  // is read-only); the next read sees it either way.
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);
  // Adds `delta` to the int under `key` (`def` when absent or not an int), held to [lo, hi],
  // against the value in the file at the moment of the write, not the one read at open.
  bool addInt(std::string_view key, int delta, int lo = std::numeric_limits<int>::min(),
              int hi = std::numeric_limits<int>::max(), int def = 0);
  // Stores `value` under `key` unless the file already holds a larger int there (`def` when
  // absent), so a level reached by another copy of the game is never taken back.
  bool raiseInt(std::string_view key, int value, int def = 0);

  bool hasKey(std::string_view key);
  // The kind of value stored under `key`, nothing when absent.
  std::optional<StoreType> typeOf(std::string_view key);
  bool deleteKey(std::string_view key);
  bool deleteAll();
  // Every key, in byte order.
  std::vector<std::string> keys() const;

  // The file in use, or kMemoryPath for the in-memory fallback.
  const std::string& path() const { return path_; }
  bool inMemory() const { return path_ == kMemoryPath; }
  // True when the file could be read but will not take writes this run.
  bool readOnly() const { return readOnly_; }
  // Changes made in memory that have not reached the file yet.
  std::size_t pendingWrites();
  // Tries to write the pending changes now, waiting at most `waitMs` for another program's lock.
  // True when nothing is left pending.
  bool flush(int waitMs = 0);

 private:
  // One stored value as SQLite gave it: the accessor type that wrote it and the column value.
  struct Cell {
    StoreType type = StoreType::Int;
    int column = 0;  // SQLITE_INTEGER, SQLITE_FLOAT, SQLITE_TEXT or SQLITE_NULL
    std::int64_t i = 0;
    double d = 0;
    std::string s;
  };
  // A change not yet in the file: a put (cell set), a delete of one key, or an erase of all.
  // An Add or Raise keeps its operand in cell.i and is worked out against the file's value.
  struct Change {
    enum Kind { Put, Add, Raise, Erase, EraseAll } kind = Put;
    std::string key;
    Cell cell;
    int lo = 0, hi = 0, def = 0;
  };

  Store() = default;
  bool prepareStatements();
  bool loadAll(std::vector<std::string>* unreadable);
  void keepAside(const std::vector<std::string>& keys);
  const Cell* find(std::string_view key, StoreType type) const;
  bool change(Change c);
  void applyInMemory(const Change& c);
  void takeFreshLocked();
  bool writeLocked();
  int applyLocked(const Change& c);
  int readIntLocked(const std::string& key, int def, int* out);
  void startRetries();
  void retryLoop();

  sqlite3* db_ = nullptr;
  std::string path_;
  bool readOnly_ = false;
  std::map<std::string, Cell, std::less<>> values_;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
  sqlite3_stmt* get_ = nullptr;

  // The pending changes and the connection are shared with the retry thread.
  std::mutex mutex_;
  std::condition_variable wake_;
  std::vector<Change> pending_;
  // Counters as the file held them after an Add or Raise landed; taken into values_ by the
  // game's thread at its next change.
  std::map<std::string, int, std::less<>> fresh_;
  std::map<std::string, int, std::less<>> landed_;  // the same, inside an open transaction
  std::thread retrier_;
  bool retrying_ = false;
  bool stopping_ = false;
  int loggedFailure_ = 0;  // the SQLite code last logged, so an outage is told once
};

// The store the game uses, one per process. It opens itself at Store::defaultPath() on first use
// unless open() named a file first (main passes --store FILE).
class PlayerPrefs {
 public:
  static int getInt(std::string_view key, int def = 0);
  static void setInt(std::string_view key, int value);
  static float getFloat(std::string_view key, float def = 0.f);
  static void setFloat(std::string_view key, float value);
  static std::string getString(std::string_view key, std::string_view def = "");
  static void setString(std::string_view key, std::string_view value);
  static void addInt(std::string_view key, int delta, int lo = std::numeric_limits<int>::min(),
                     int hi = std::numeric_limits<int>::max(), int def = 0);
  static void raiseInt(std::string_view key, int value, int def = 0);
  static bool hasKey(std::string_view key);
  static void deleteKey(std::string_view key);
  static void deleteAll();

  // Closes any open store and opens `path` (the default path when empty).
  static void open(std::string_view path);
  // Closes the store; the next use opens the default path again.
  static void close();
  // The file in use; empty while no store is open.
  static std::string path();
  // The open store, opening the default one if needed.
  static Store& store();
};

}  // namespace p8
