#include "platform/store.h"

#include <SDL.h>
#include <sqlite3.h>

#include <chrono>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/web.h"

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
  int code = SQLITE_OK;
};

bool isCorruptCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT || primary == SQLITE_FORMAT;
}

Failure fail(sqlite3* db, int rc, const char* what) {
  Failure f;
  f.result = isCorruptCode(rc) ? OpenResult::Corrupt : OpenResult::Unusable;
  f.reason = std::string(what) + ": " + (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
  f.code = rc;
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

// Failures that mean the file or its folder takes no writes: it may still be read.
bool isReadOnlyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_READONLY || primary == SQLITE_CANTOPEN || primary == SQLITE_PERM;
}

bool isBusyCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Writes ahead into a log. With NORMAL the log is flushed to disk only at checkpoints: a
// committed write survives the process being killed at any point, and a power cut can at worst
// drop the last writes, never leave the file unreadable. FULL flushes on every commit
// (bench/store_writes.cpp measures both). A file that takes no writes is left in its mode and
// *readOnly set.
Failure configure(sqlite3* db, const std::string& path, StoreSync sync, bool* readOnly) {
  sqlite3_stmt* st = nullptr;
  int rc = sqlite3_prepare_v2(db, "PRAGMA journal_mode=WAL", -1, &st, nullptr);
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  std::string mode;
  if (rc == SQLITE_ROW) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    mode = text ? text : "";
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_ROW) {
    if (isReadOnlyCode(rc)) {
      *readOnly = true;
      return {};
    }
    if (!isBusyCode(rc)) return fail(db, rc, "switching to write-ahead logging");
    // Another program holds the file; switching needs it alone. Its rollback journal is as
    // safe, so carry on with it and read what is there.
    SDL_Log("store: %s is in use by another program; keeping its rollback journal this run",
            path.c_str());
    mode = "busy";
  }
  if (mode != "wal") {
    // Some file systems cannot share the log's index; a rollback journal is still safe, only
    // slower, so carry on with a full sync per write.
    if (mode != "busy") {
      SDL_Log("store: write-ahead log unavailable (journal mode %s); using full sync",
              mode.c_str());
    }
    rc = sqlite3_exec(db, "PRAGMA synchronous=FULL", nullptr, nullptr, nullptr);
  } else {
    rc = sqlite3_exec(
        db, sync == StoreSync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL",
        nullptr, nullptr, nullptr);
  }
  if (rc != SQLITE_OK) return fail(db, rc, "setting the sync mode");
  return {};
}

// "file:" URI of an absolute path, every byte outside the plain set escaped, so nothing in the
// name can add URI parameters.
std::string fileUri(const std::string& path, const char* params) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string uri = "file:";
  for (unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      uri += '%';
      uri += kHex[c >> 4];
      uri += kHex[c & 15];
    }
  }
  return uri + "?" + params;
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
  if (const std::string web = Web::storeFolder(); !web.empty()) return web + "/store.db";
  char* dir = SDL_GetPrefPath("PocketEight", "PocketEight");
  if (!dir) {
    SDL_Log("store: no per-user data folder (%s)", SDL_GetError());
    return {};
  }
  std::string path = std::string(dir) + "store.db";
  SDL_free(dir);
  return path;
}

namespace {

// Opening may wait this long for another program's lock (once, at start); later writes never
// wait, and the last try at close waits kCloseWaitMs.
constexpr int kOpenWaitMs = 1000;
constexpr int kCloseWaitMs = 1000;
// How often kept changes are retried while the file is busy or failing.
constexpr auto kRetryEvery = std::chrono::milliseconds(250);

}  // namespace

std::unique_ptr<Store> Store::open(std::string_view requested, StoreSync sync) {
  std::string path = requested.empty() ? defaultPath() : std::string(requested);
  const bool memory = path.empty() || path == kMemoryPath;
  if (!memory) {
    // Absolute, so that SQLite never reads a name like "file:..." as a URI.
    std::error_code ec;
    fs::path abs = fs::absolute(path, ec);
    if (!ec) path = abs.lexically_normal().string();
  }

  // Opens `name` with `flags`, checks it and reads every value. A file that opens but takes no
  // writes comes back read-only.
  auto attempt = [sync, &path](const std::string& name, int flags,
                               Failure* why) -> std::unique_ptr<Store> {
    std::unique_ptr<Store> s(new Store);
    s->path_ = path;
    int rc = sqlite3_open_v2(name.c_str(), &s->db_, flags, nullptr);
    if (rc != SQLITE_OK) {
      *why = fail(s->db_, rc, "opening");
      return nullptr;  // ~Store closes the half-open handle
    }
    sqlite3_extended_result_codes(s->db_, 1);
    sqlite3_busy_timeout(s->db_, kOpenWaitMs);
    bool empty = false;
    *why = checkFile(s->db_, &empty);
    s->readOnly_ = sqlite3_db_readonly(s->db_, "main") == 1;
    if (why->result == OpenResult::Ok && empty && !s->readOnly_) *why = createSchema(s->db_);
    if (why->result == OpenResult::Ok && !s->readOnly_)
      *why = configure(s->db_, path, sync, &s->readOnly_);
    if (why->result == OpenResult::Ok && !empty && !s->loadAll())
      *why = fail(s->db_, sqlite3_errcode(s->db_), "reading the values");
    if (why->result == OpenResult::Ok && !s->readOnly_ && !s->prepareStatements())
      *why = fail(s->db_, sqlite3_errcode(s->db_), "preparing statements");
    if (why->result != OpenResult::Ok) {
      // Leave a rejected file exactly as found: no checkpoint of its log into it on close.
      sqlite3_db_config(s->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      return nullptr;
    }
    if (s->readOnly_) {
      // Nothing will be written through it; the values are in memory.
      sqlite3_db_config(s->db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
      sqlite3_close(s->db_);
      s->db_ = nullptr;
      SDL_Log(
          "store: %s can be read but not written; progress and settings will not be saved this "
          "run",
          path.c_str());
    } else {
      sqlite3_busy_timeout(s->db_, 0);
    }
    return s;
  };
  auto readWrite = [&](Failure* why) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    return attempt(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why);
  };

  Failure why;
  if (!memory) {
    if (auto s = readWrite(&why)) return s;
    if (why.result == OpenResult::Corrupt) {
      SDL_Log("store: %s is damaged (%s)", path.c_str(), why.reason.c_str());
      std::string kept = moveAside(path);
      if (!kept.empty()) {
        SDL_Log(
            "store: kept the damaged store as %s and started a fresh one; saved progress is "
            "reset",
            kept.c_str());
        if (auto s = readWrite(&why)) return s;
      }
    } else if (isReadOnlyCode(why.code)) {
      // A file in a folder we may not write cannot even keep its log index; read it as it
      // stands on the disk.
      const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      Failure again;
      for (const char* params : {"mode=ro", "immutable=1"}) {
        if (auto s = attempt(fileUri(path, params), flags, &again)) return s;
      }
    }
    // A file we cannot open for other reasons (locked by another copy of the game, no access,
    // I/O error) is left alone: it may be perfectly healthy.
    SDL_Log("store: cannot use %s (%s); keeping settings in memory for this run only", path.c_str(),
            why.reason.c_str());
  } else if (path.empty()) {
    SDL_Log("store: no place to keep the store; keeping settings in memory for this run only");
  }
  std::unique_ptr<Store> none(new Store);
  none->path_ = kMemoryPath;
  return none;
}

Store::~Store() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (retrier_.joinable()) retrier_.join();
  if (db_ && !pending_.empty()) {
    sqlite3_busy_timeout(db_, kCloseWaitMs);
    if (!writeLocked()) {
      SDL_Log("store: %zu change(s) could not be saved to %s and are lost", pending_.size(),
              path_.c_str());
    }
  }
  for (sqlite3_stmt* st : {put_, del_, clear_}) sqlite3_finalize(st);
  if (db_) sqlite3_close(db_);
}

bool Store::prepareStatements() {
  auto prep = [this](const char* sql, sqlite3_stmt** st) {
    return sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, st, nullptr) == SQLITE_OK;
  };
  return prep(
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

// Resets a statement when it goes out of scope, so no lock or binding outlives a call.
struct Done {
  sqlite3_stmt* st;
  ~Done() {
    sqlite3_reset(st);
    sqlite3_clear_bindings(st);
  }
};

std::string columnBytes(sqlite3_stmt* st, int col) {
  const auto* bytes = static_cast<const char*>(sqlite3_column_blob(st, col));
  return std::string(bytes ? bytes : "", static_cast<size_t>(sqlite3_column_bytes(st, col)));
}

}  // namespace

bool Store::loadAll() {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
    return false;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Cell c;
    const int type = sqlite3_column_int(st, 1);
    if (type < 1 || type > 3) continue;  // the table's check keeps these out
    c.type = static_cast<StoreType>(type);
    c.column = sqlite3_column_type(st, 2);
    if (c.column == SQLITE_INTEGER) c.i = sqlite3_column_int64(st, 2);
    if (c.column == SQLITE_FLOAT) c.d = sqlite3_column_double(st, 2);
    if (c.column == SQLITE_TEXT) c.s = columnBytes(st, 2);
    values_.insert_or_assign(columnBytes(st, 0), std::move(c));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

const Store::Cell* Store::find(std::string_view key, StoreType type) const {
  const auto it = values_.find(key);
  return it != values_.end() && it->second.type == type ? &it->second : nullptr;
}

int Store::getInt(std::string_view key, int def) {
  const Cell* c = find(key, StoreType::Int);
  if (!c || c->column != SQLITE_INTEGER) return def;
  if (c->i < std::numeric_limits<int>::min() || c->i > std::numeric_limits<int>::max()) return def;
  return static_cast<int>(c->i);
}

float Store::getFloat(std::string_view key, float def) {
  const Cell* c = find(key, StoreType::Float);
  if (!c) return def;
  switch (c->column) {
    case SQLITE_FLOAT:
      return static_cast<float>(c->d);
    case SQLITE_NULL:  // SQLite stores a NaN as NULL
      return std::numeric_limits<float>::quiet_NaN();
    default:
      return def;
  }
}

std::string Store::getString(std::string_view key, std::string_view def) {
  const Cell* c = find(key, StoreType::Text);
  if (!c || c->column != SQLITE_TEXT) return std::string(def);
  return c->s;
}

bool Store::hasKey(std::string_view key) { return typeOf(key).has_value(); }

std::optional<StoreType> Store::typeOf(std::string_view key) {
  const auto it = values_.find(key);
  if (it == values_.end()) return std::nullopt;
  return it->second.type;
}

std::vector<std::string> Store::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [k, v] : values_) out.push_back(k);
  return out;
}

bool Store::setInt(std::string_view key, int value) {
  Change c{Change::Put, std::string(key), {}};
  c.cell.type = StoreType::Int;
  c.cell.column = SQLITE_INTEGER;
  c.cell.i = value;
  return change(std::move(c));
}

bool Store::setFloat(std::string_view key, float value) {
  Change c{Change::Put, std::string(key), {}};
  c.cell.type = StoreType::Float;
  c.cell.column = std::isnan(value) ? SQLITE_NULL : SQLITE_FLOAT;
  c.cell.d = value;
  return change(std::move(c));
}

bool Store::setString(std::string_view key, std::string_view value) {
  Change c{Change::Put, std::string(key), {}};
  c.cell.type = StoreType::Text;
  c.cell.column = SQLITE_TEXT;
  c.cell.s = std::string(value);
  return change(std::move(c));
}

bool Store::deleteKey(std::string_view key) {
  return change(Change{Change::Erase, std::string(key), {}});
}

bool Store::deleteAll() { return change(Change{Change::EraseAll, {}, {}}); }

// Memory first, so the next read sees the change whatever the file does.
bool Store::change(Change c) {
  switch (c.kind) {
    case Change::Put:
      values_.insert_or_assign(c.key, c.cell);
      break;
    case Change::Erase:
      values_.erase(c.key);
      break;
    case Change::EraseAll:
      values_.clear();
      break;
  }
  if (!db_) return !readOnly_;  // the in-memory store keeps everything it is given
  std::lock_guard<std::mutex> lock(mutex_);
  // Only the newest change of a key matters; an erase of all supersedes everything before it.
  if (c.kind == Change::EraseAll) {
    pending_.clear();
  } else {
    std::erase_if(pending_,
                  [&c](const Change& p) { return p.kind != Change::EraseAll && p.key == c.key; });
  }
  pending_.push_back(std::move(c));
  if (writeLocked()) return true;
  startRetries();
  return false;
}

int Store::applyLocked(const Change& c) {
  sqlite3_stmt* st = c.kind == Change::Put ? put_ : c.kind == Change::Erase ? del_ : clear_;
  Done done{st};
  int rc = SQLITE_OK;
  if (c.kind != Change::EraseAll) rc = bindText(st, 1, c.key);
  if (rc == SQLITE_OK && c.kind == Change::Put) {
    rc = sqlite3_bind_int(st, 2, static_cast<int>(c.cell.type));
    if (rc == SQLITE_OK) {
      switch (c.cell.column) {
        case SQLITE_INTEGER:
          rc = sqlite3_bind_int64(st, 3, c.cell.i);
          break;
        case SQLITE_FLOAT:
          rc = sqlite3_bind_double(st, 3, c.cell.d);
          break;
        case SQLITE_TEXT:
          rc = bindText(st, 3, c.cell.s);
          break;
        default:
          rc = sqlite3_bind_null(st, 3);
          break;
      }
    }
  }
  if (rc == SQLITE_OK) rc = sqlite3_step(st);
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

// Writes every pending change in one transaction (a single one commits by itself). Called with
// mutex_ held; never waits for a lock unless a busy timeout was set for the call.
bool Store::writeLocked() {
  if (pending_.empty()) return true;
  const bool several = pending_.size() > 1;
  int rc = several ? sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) : SQLITE_OK;
  for (std::size_t i = 0; rc == SQLITE_OK && i < pending_.size(); ++i)
    rc = applyLocked(pending_[i]);
  if (rc == SQLITE_OK && several) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    const int primary = rc & 0xff;
    if (loggedFailure_ != primary) {
      loggedFailure_ = primary;
      if (isBusyCode(rc)) {
        SDL_Log(
            "store: %s is in use by another program; keeping changes in memory until it is free",
            path_.c_str());
      } else {
        SDL_Log("store: writing to %s failed (%s); keeping changes in memory and retrying",
                path_.c_str(), sqlite3_errstr(rc));
      }
    }
    return false;
  }
  if (loggedFailure_) {
    SDL_Log("store: %zu kept change(s) saved to %s", pending_.size(), path_.c_str());
    loggedFailure_ = 0;
  }
  pending_.clear();
  Web::storeCommitted();
  return true;
}

void Store::startRetries() {
  // The browser has no threads: its frames retry instead (Web::pumpBackgroundWork).
  if (Web::kBrowser) return;
  if (retrying_ || stopping_) return;
  // A retrier that found nothing left has cleared retrying_ and is only returning.
  if (retrier_.joinable()) retrier_.join();
  retrying_ = true;
  retrier_ = std::thread([this] { retryLoop(); });
}

void Store::retryLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_ && !pending_.empty()) {
    if (wake_.wait_for(lock, kRetryEvery, [this] { return stopping_; })) break;
    writeLocked();
  }
  retrying_ = false;
}

std::size_t Store::pendingWrites() {
  std::lock_guard<std::mutex> lock(mutex_);
  return pending_.size();
}

bool Store::flush(int waitMs) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!db_) return true;
  sqlite3_busy_timeout(db_, waitMs);
  const bool ok = writeLocked();
  sqlite3_busy_timeout(db_, 0);
  return ok;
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
