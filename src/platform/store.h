// The persistent key-value store: typed ints, floats and texts under string keys, kept in one
// SQLite file so that progress and settings survive restarts, crashes and power cuts.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

struct sqlite3;
struct sqlite3_stmt;

namespace p8 {

// The kind of value a key holds; a read of another kind gives the caller's default.
enum class StoreType { Int = 1, Float = 2, Text = 3 };

// How hard a write is pushed to the disk before it returns. Both survive the process being
// killed at any moment and never leave the file unreadable; Full also survives a power cut
// right after the write, at the cost of one disk flush per write.
enum class StoreSync { Normal, Full };

// One open store file (or, when no file could be used, an in-memory stand-in). Every write is
// its own committed transaction, so a write is on the device when the call returns.
class Store {
 public:
  // Path that selects the in-memory store.
  static constexpr std::string_view kMemoryPath = ":memory:";

  // Opens `path`, or the default path when `path` is empty. Never fails: an unreadable or corrupt
  // file is renamed aside (kept for inspection) and replaced by a fresh store; when even that
  // fails the store lives in memory for this run. Both cases are logged.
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
  // Writes return false (and log) when the value could not be committed.
  bool setInt(std::string_view key, int value);
  bool setFloat(std::string_view key, float value);
  bool setString(std::string_view key, std::string_view value);

  bool hasKey(std::string_view key);
  // The kind of value stored under `key`, nothing when absent.
  std::optional<StoreType> typeOf(std::string_view key);
  bool deleteKey(std::string_view key);
  bool deleteAll();

  // The file in use, or kMemoryPath for the in-memory fallback.
  const std::string& path() const { return path_; }
  bool inMemory() const { return path_ == kMemoryPath; }

 private:
  Store() = default;
  bool prepareStatements();
  bool write(std::string_view key, StoreType type, const void* value);
  sqlite3_stmt* lookup(std::string_view key, StoreType type);

  sqlite3* db_ = nullptr;
  std::string path_;
  sqlite3_stmt* get_ = nullptr;
  sqlite3_stmt* put_ = nullptr;
  sqlite3_stmt* del_ = nullptr;
  sqlite3_stmt* clear_ = nullptr;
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
