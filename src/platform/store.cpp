#include "platform/store.h"

#include <SDL.h>
#include <sqlite3.h>

#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

namespace p8 {
namespace {

namespace fs = std::filesystem;

// Marks the file as ours in the database header ("P8KV"), so a stranger's database named by
// mistake is recognised and never written into.
constexpr int kApplicationId = 0x50384B56;
constexpr int kSchemaVersion = 1;

// The value column has no declared type, so SQLite keeps each value exactly as bound; the type
// column records which accessor wrote it.
constexpr const char* kCreateSchema =
    "CREATE TABLE prefs("
    "key TEXT PRIMARY KEY NOT NULL, "
    "type INTEGER NOT NULL CHECK(type IN (1, 2, 3)), "
    "value) WITHOUT ROWID;"
    "PRAGMA application_id = 1345866582;"  // kApplicationId
    "PRAGMA user_version = 1;";            // kSchemaVersion
static_assert(kApplicationId == 1345866582);

enum class OpenResult { Ok, Corrupt, Unusable };

// Why an attempt failed, for the log and for deciding whether the file is moved aside.
struct Failure {
  OpenResult result = OpenResult::Ok;
  std::string reason;
};

bool isCorruptCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Failure fail(sqlite3* db, int rc, const char* what) {
  Failure f;
  f.result = isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  f.reason = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  return f;
}

Failure corrupt(std::string reason) { return {OpenResult::Corrupt, std::move(reason)}; }

// Runs a statement that yields at most one integer row; the result lands in *out.
int queryInt(sqlite3* db, const char* sql, long long* out) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
  if (rc != SQLITE_OK) return rc;
  rc = sqlite3_step(st);
  if (rc == SQLITE_ROW) {
    *out = sqlite3_column_int64(st, 0);
    rc = SQLITE_OK;
  } else if (rc == SQLITE_DONE) {
    *out = 0;
    rc = SQLITE_OK;
  }
  sqlite3_finalize(st);
  return rc;
}

// Checks the file before anything is written to it: whole, and either empty or our schema.
Failure checkFile(sqlite3* db, bool* empty) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA quick_check", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, "reading the file");
  std::string verdict;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    if (text && verdict.size() < 200) verdict += verdict.empty() ? text : std::string("; ") + text;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(db, rc, "integrity check");
  if (verdict != "ok") {
    // A damaged page yields one line per bad cell; the first few say enough.
    for (char& c : verdict) c = c == '\n' ? ' ' : c;
    if (verdict.size() > 200) verdict = verdict.substr(0, 200) + "...";
    return corrupt("integrity check failed: " + verdict);
  }

  long long objects = 0, appId = 0, version = 0;
  if ((rc = queryInt(db, "SELECT count(*) FROM sqlite_master", &objects)) != SQLITE_OK ||
      (rc = queryInt(db, "PRAGMA application_id", &appId)) != SQLITE_OK ||
      (rc = queryInt(db, "PRAGMA user_version", &version)) != SQLITE_OK) {
    return fail(db, rc, "reading the schema");
  }
  *empty = objects == 0 && appId == 0 && version == 0;
  if (*empty) return {};
  if (appId != kApplicationId) return corrupt("not a Pocket Eight store (foreign database)");
  if (version != kSchemaVersion) {
    return corrupt("unknown store version " + std::to_string(version));
  }

  rc = sqlite3_prepare_v2(db, "SELECT name, pk FROM pragma_table_info('prefs') ORDER BY cid", -1,
                          &st, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, "reading the schema");
  std::string columns;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    const auto* name = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    columns += std::string(name ? name : "?") + (sqlite3_column_int(st, 1) ? "*" : "") + ",";
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(db, rc, "reading the schema");
  if (columns != "key*,type,value,") return corrupt("unexpected table layout (" + columns + ")");
  return {};
}

Failure createSchema(sqlite3* db) {
  // IMMEDIATE takes the write lock first, so two processes starting at once cannot both create.
  int rc = sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, "starting the store");
  long long objects = 0;
  rc = queryInt(db, "SELECT count(*) FROM sqlite_master", &objects);
  if (rc == SQLITE_OK && objects == 0)
    rc = sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    Failure f = fail(db, rc, "creating the store");
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return f;
  }
  return {};
}

// Writes ahead into a log. With NORMAL the log is flushed to disk only at checkpoints: a
// committed write survives the process being killed at any point, and a power cut can at worst
// drop the last writes, never leave the file unreadable. FULL flushes on every commit
// (bench/store_writes.cpp measures both).
Failure configure(sqlite3* db, StoreSync sync) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
  if (rc != SQLITE_OK) return fail(db, rc, "switching to write-ahead logging");
  rc = sqlite3_step(st);
  std::string mode;
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    mode = text ? text : "";
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) return fail(db, rc, "switching to write-ahead logging");
  if (mode != "wal") {
    // Some file systems cannot share the log's index; a rollback journal is still safe, only
    // slower, so carry on with a full sync per write.
    SDL_Log("store: write-ahead log unavailable (journal mode %s); using full sync", mode.c_str());
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  } else {
    rc = sqlite3_exec(
        db, sync == StoreSync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
        nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return fail(db, rc, "setting the sync mode");
  return {};
}

std::string timeStamp() {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char buf[32];
  std::strftime(buf, sizeof buf, "%Y%m%d-%H%M%S", &tm);
  return buf;
}

// Renames the store and its companion files to "<path>.corrupt-<time>[-n]" so nothing of the
// player's data is destroyed. Returns the new name, empty when the rename failed.
std::string moveAside(const std::string& path) {
  std::error_code ec;
  std::string base = path + ".corrupt-" + timeStamp();
  std::string target = base;
  for (int n = 1; fs::exists(target, ec) || fs::exists(target + "-wal", ec); ++n) {
    target = base + "-" + std::to_string(n);
  }
  fs::rename(path, target, ec);
  if (ec) {
    SDL_Log("store: could not move %s aside: %s", path.c_str(), ec.message().c_str());
    return {};
  }
  // Same suffixes as SQLite uses, so the kept copy opens with its log replayed.
  for (const char* suffix : {"-wal", "-shm", "-journal"}) {
    if (fs::exists(path + suffix, ec)) {
      fs::rename(path + suffix, target + suffix, ec);
      if (ec) {
        SDL_Log("store: could not move %s%s aside: %s", path.c_str(), suffix, ec.message().c_str());
      }
    }
  }
  return target;
}

}  // namespace

std::string Store::defaultPath() {
  if (const char* env = std::getenv("P8_STORE"); env && *env) return env;
  char* dir = SDL_GetPrefPath("PocketEight", "PocketEight");
  if (!dir) {
    SDL_Log("store: no per-user data folder (%s)", SDL_GetError());
    return {};
  }
  std::string path = std::string(dir) + "store.db";
  SDL_free(dir);
  return path;
}

std::unique_ptr<Store> Store::open(std::string_view requested, StoreSync sync) {
  std::string path = requested.empty() ? defaultPath() : std::string(requested);
  const bool memory = path.empty() || path == kMemoryPath;
  if (!memory) {
    // Absolute, so that SQLite never reads a name like "file:..." as a URI.
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (!ec) path = abs.lexically_normal().string();
  }

  auto attempt = [sync](const std::string& file, Failure* why) -> std::unique_ptr<Store> {
    std::unique_ptr<Store> s(new Store);
    s->path_ = file;
    if (file != kMemoryPath) {
      std::error_code ec;
      fs::path parent = fs::path(file).parent_path();
      if (!parent.empty()) fs::create_directories(parent, ec);
    }
    int rc =
        sqlite3_open_v2(file.c_str(), &s->db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
    if (rc != SQLITE_OK) {
      *why = fail(s->db_, rc, "opening");
      return nullptr;  // ~Store closes the half-open handle
    }
    sqlite3_extended_result_codes(s->db_, 1);
    sqlite3_busy_timeout(s->db_, 2000);
    bool empty = false;
    *why = checkFile(s->db_, &empty);
    if (why->result == OpenResult::Ok && empty) *why = createSchema(s->db_);
    if (why->result == OpenResult::Ok && file != kMemoryPath) *why = configure(s->db_, sync);
    if (why->result == OpenResult::Ok && !s->prepareStatements()) {
      *why = fail(s->db_, sqlite3_errcode(s->db_), "preparing statements");
    }
    if (why->result != OpenResult::Ok) {
      // Leave a rejected file exactly as found: no checkpoint of its log into it on close.
      sqlite3_db_config(s->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      return nullptr;
    }
    return s;
  };

  Failure why;
  if (!memory) {
    if (auto s = attempt(path, &why)) return s;
    if (why.result == OpenResult::Corrupt) {
      SDL_Log("store: %s is damaged (%s)", path.c_str(), why.reason.c_str());
      std::string kept = moveAside(path);
      if (!kept.empty()) {
        SDL_Log(
            "store: kept the damaged store as %s and started a fresh one; saved progress is "
            "reset",
            kept.c_str());
        if (auto s = attempt(path, &why)) return s;
      }
    }
    // A file we cannot open for other reasons (locked by another copy of the game, no access,
    // I/O error) is left alone: it may be perfectly healthy.
    SDL_Log("store: cannot use %s (%s); keeping settings in memory for this run only", path.c_str(),
            why.reason.c_str());
  } else if (path.empty()) {
    SDL_Log("store: no place to keep the store; keeping settings in memory for this run only");
  }
  if (auto s = attempt(std::string(kMemoryPath), &why)) return s;
  // Not even a memory database could be made (out of memory): every read gives its default and
  // every write is dropped, but the game still runs.
  SDL_Log("store: in-memory store failed too (%s); nothing will be kept", why.reason.c_str());
  std::unique_ptr<Store> none(new Store);
  none->path_ = kMemoryPath;
  return none;
}

Store::~Store() {
  for (sqlite3_stmt* st : {get_, put_, del_, clear_}) sqlite3_finalize(st);
  if (db_) sqlite3_close(db_);
}

bool Store::prepareStatements() {
  auto prep = [this](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
  };
  return prep("SELECT type, value FROM prefs WHERE key = ?1", &get_) &&
         prep(
             "INSERT INTO prefs(key, type, value) VALUES(?1, ?2, ?3) "
             "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value",
             &put_) &&
         prep("DELETE FROM prefs WHERE key = ?1", &del_) && prep("DELETE FROM prefs", &clear_);
}

namespace {

// Keys and values only ever reach SQLite as bound parameters. A null pointer would bind SQL
// NULL, so an empty view is bound as an empty text.
int bindText(sqlite3_stmt* st, int index, std::string_view text) {
  if (text.size() > static_cast<size_t>(INT_MAX)) return SQLITE_TOOBIG;
  return sqlite3_bind_text(st, index, text.data() ? text.data() : "", static_cast<int>(text.size()),
                           SQLITE_STATIC);
}

// Resets a statement when it goes out of scope, so no read lock or binding outlives a call.
struct Done {
  sqlite3_stmt* st;
  ~Done() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};

std::string printable(std::string_view key) {
  std::string out(key.substr(0, 80));
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  }
  return out;
}

}  // namespace

sqlite3_stmt* Store::lookup(std::string_view key, StoreType type) {
  if (bindText(get_, 1, key) != SQLITE_OK) return nullptr;
  const int rc = sqlite3_step(get_);
  if (rc == SQLITE_ROW) {
    return sqlite3_column_int(get_, 0) == static_cast<int>(type) ? get_ : nullptr;
  }
  if (rc != SQLITE_DONE) {
    SDL_Log("store: reading \"%s\" failed: %s", printable(key).c_str(), sqlite3_errmsg(db_));
  }
  return nullptr;
}

int Store::getInt(std::string_view key, int def) {
  if (!get_) return def;
  Done done{get_};
  sqlite3_stmt* row = lookup(key, StoreType::Int);
  if (!row || sqlite3_column_type(row, 1) != SQLITE_INTEGER) return def;
  const sqlite3_int64 v = sqlite3_column_int64(row, 1);
  if (v < std::numeric_limits<int>::min() || v > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(v);
}

float Store::getFloat(std::string_view key, float def) {
  if (!get_) return def;
  Done done{get_};
  sqlite3_stmt* row = lookup(key, StoreType::Float);
  if (!row) return def;
  switch (sqlite3_column_type(row, 1)) {
    case SQLITE_FLOAT:
      return static_cast<float>(sqlite3_column_double(row, 1));
    case SQLITE_NULL:  // SQLite stores a NaN as NULL
      return std::numeric_limits<float>::quiet_NaN();
    default:
      return def;
  }
}

std::string Store::getString(std::string_view key, std::string_view def) {
  if (!get_) return std::string(def);
  Done done{get_};
  sqlite3_stmt* row = lookup(key, StoreType::Text);
  if (!row || sqlite3_column_type(row, 1) != SQLITE_TEXT) return std::string(def);
  const auto* text = static_cast<const char*>(sqlite3_column_blob(row, 1));
  return std::string(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(row, 1)));
}

bool Store::hasKey(std::string_view key) { return typeOf(key).has_value(); }

std::optional<StoreType> Store::typeOf(std::string_view key) {
  if (!get_) return std::nullopt;
  Done done{get_};
  if (bindText(get_, 1, key) != SQLITE_OK || sqlite3_step(get_) != SQLITE_ROW) return std::nullopt;
  return static_cast<StoreType>(sqlite3_column_int(get_, 0));
}

bool Store::write(std::string_view key, StoreType type, const void* value) {
  if (!put_) return false;
  Done done{put_};
  int rc = bindText(put_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_bind_int(put_, 2, static_cast<int>(type));
  if (rc == SQLITE_OK) {
    switch (type) {
      case StoreType::Int:
        rc = sqlite3_bind_int(put_, 3, *static_cast<const int*>(value));
        break;
      case StoreType::Float:
        rc = sqlite3_bind_double(put_, 3, *static_cast<const float*>(value));
        break;
      case StoreType::Text:
        rc = bindText(put_, 3, *static_cast<const std::string_view*>(value));
        break;
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(put_);
  if (rc != SQLITE_DONE) {
    SDL_Log("store: writing \"%s\" to %s failed: %s", printable(key).c_str(), path_.c_str(),
            rc == SQLITE_OK ? "?" : sqlite3_errstr(rc));
    return false;
  }
  return true;
}

bool Store::setInt(std::string_view key, int value) { return write(key, StoreType::Int, &value); }

bool Store::setFloat(std::string_view key, float value) {
  return write(key, StoreType::Float, &value);
}

bool Store::setString(std::string_view key, std::string_view value) {
  return write(key, StoreType::Text, &value);
}

bool Store::deleteKey(std::string_view key) {
  if (!del_) return false;
  Done done{del_};
  int rc = bindText(del_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(del_);
  if (rc != SQLITE_DONE) {
    SDL_Log("store: deleting \"%s\" failed: %s", printable(key).c_str(), sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

bool Store::deleteAll() {
  if (!clear_) return false;
  Done done{clear_};
  if (sqlite3_step(clear_) != SQLITE_DONE) {
    SDL_Log("store: erasing %s failed: %s", path_.c_str(), sqlite3_errmsg(db_));
    return false;
  }
  return true;
}

// --- PlayerPrefs ------------------------------------------------------------------------------

namespace {
std::unique_ptr<Store>& current() {
  static std::unique_ptr<Store> store;
  return store;
}
}  // namespace

Store& PlayerPrefs::store() {
  auto& s = current();
  if (!s) s = Store::open();
  return *s;
}

void PlayerPrefs::open(std::string_view path) {
  current().reset();
  current() = Store::open(path);
}

void PlayerPrefs::close() { current().reset(); }

std::string PlayerPrefs::path() { return current() ? current()->path() : std::string(); }

int PlayerPrefs::getInt(std::string_view key, int def) { return store().getInt(key, def); }
void PlayerPrefs::setInt(std::string_view key, int value) { store().setInt(key, value); }
float PlayerPrefs::getFloat(std::string_view key, float def) { return store().getFloat(key, def); }
void PlayerPrefs::setFloat(std::string_view key, float value) { store().setFloat(key, value); }
std::string PlayerPrefs::getString(std::string_view key, std::string_view def) {
  return store().getString(key, def);
}
void PlayerPrefs::setString(std::string_view key, std::string_view value) {
  store().setString(key, value);
}
bool PlayerPrefs::hasKey(std::string_view key) { return store().hasKey(key); }
void PlayerPrefs::deleteKey(std::string_view key) { store().deleteKey(key); }
void PlayerPrefs::deleteAll() { store().deleteAll(); }

}  // namespace p8
