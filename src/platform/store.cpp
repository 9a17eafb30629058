#include "platform/store.h"

#include <SDL.h>
#include <sqlite3.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <system_error>

#include "platform/notice.h"
#include "platform/saturate.h"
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
    // A row whose type is none of ours breaks the table's check but damages nothing else: the
    // reading of the values keeps it aside.
    if (text && std::string_view(text) == "CHECK constraint failed in prefs") continue;
    if (text && verdict.size() < 200) verdict += verdict.empty() ? text : std::string("; ") + text;
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) return fail(db, rc, "integrity check");
  if (verdict.empty()) verdict = "ok";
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

// Failures of the disk itself (full, or an I/O error creating the log files): the file may be
// perfectly readable as it stands.
bool isDiskCode(int rc) {
  const int primary = rc & 0xff;
  return primary == SQLITE_FULL || primary == SQLITE_IOERR;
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
    std::vector<std::string> unreadable;
    if (why->result == OpenResult::Ok && !empty && !s->loadAll(&unreadable))
      *why = fail(s->db_, sqlite3_errcode(s->db_), "reading the values");
    if (why->result == OpenResult::Ok && !s->readOnly_ && !s->prepareStatements())
      *why = fail(s->db_, sqlite3_errcode(s->db_), "preparing statements");
    if (why->result == OpenResult::Ok && !s->readOnly_ && !unreadable.empty())
      s->keepAside(unreadable);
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
      notices::post(Notice::StoreReadOnly);
    } else {
      sqlite3_busy_timeout(s->db_, 0);
    }
    return s;
  };
  // Attempts that do not end with the file open for writing take back the empty files they
  // made (a store and its logs on a full disk); whatever was there before stays.
  const char* const suffixes[] = {"", "-wal", "-shm", "-journal"};
  bool existed[4] = {};
  auto tidy = [&] {
    std::error_code ec;
    for (int i = 0; i < 4; ++i) {
      const std::string f = path + suffixes[i];
      if (!existed[i] && fs::is_regular_file(f, ec) && fs::file_size(f, ec) == 0) fs::remove(f, ec);
    }
  };
  auto readWrite = [&](Failure* why) {
    std::error_code ec;
    fs::path parent = fs::path(path).parent_path();
    if (!parent.empty()) fs::create_directories(parent, ec);
    for (int i = 0; i < 4; ++i) existed[i] = fs::exists(path + suffixes[i], ec);
    auto s = attempt(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, why);
    if (!s) tidy();
    return s;
  };

  Failure why;
  std::error_code ec;
  if (!memory && fs::exists(path, ec) && !fs::is_regular_file(path, ec)) {
    // A device or a folder: SQLite would put its journal beside it (/dev/null-journal).
    why.reason = "not a regular file";
  } else if (!memory) {
    if (auto s = readWrite(&why)) return s;
    if (why.result == OpenResult::Corrupt) {
      SDL_Log("store: %s is damaged (%s)", path.c_str(), why.reason.c_str());
      std::string kept = moveAside(path);
      if (!kept.empty()) {
        SDL_Log(
            "store: kept the damaged store as %s and started a fresh one; saved progress is "
            "reset",
            kept.c_str());
        if (auto s = readWrite(&why)) {
          notices::post(Notice::StoreMovedAside);
          return s;
        }
      }
    } else if (isReadOnlyCode(why.code) || isDiskCode(why.code)) {
      // A file in a folder we may not write, or on a full disk, cannot even keep its log
      // index; read it as it stands on the disk.
      const int flags = SQLITE_OPEN_READONLY | SQLITE_OPEN_URI;
      Failure again;
      for (const char* params : {"mode=ro", "immutable=1"}) {
        auto s = attempt(fileUri(path, params), flags, &again);
        tidy();
        if (s) return s;
      }
    }
  }
  if (!memory) {
    // A file we cannot open for other reasons (locked by another copy of the game, no access)
    // is left alone: it may be perfectly healthy.
    SDL_Log("store: cannot use %s (%s); keeping settings in memory for this run only", path.c_str(),
            why.reason.c_str());
    notices::post(Notice::StoreReadOnly);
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
  if (!pending_.empty()) notices::post(Notice::StoreNotSavedAtExit);
  for (sqlite3_stmt* st : {put_, del_, clear_, get_}) sqlite3_finalize(st);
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
         prep("DELETE FROM prefs WHERE key = ?1", &del_) && prep("DELETE FROM prefs", &clear_) &&
         prep("SELECT type, value FROM prefs WHERE key = ?1", &get_);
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

namespace {

// The whole number a cell carries, whatever column type holds it: an integer, a real with no
// fraction, or a decimal text such as "7" (as a hand edit or another tool may leave it).
std::optional<std::int64_t> wholeNumber(int column, std::int64_t i, double d,
                                        const std::string& s) {
  if (column == SQLITE_INTEGER) return i;
  if (column == SQLITE_FLOAT) {
    if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
      return static_cast<std::int64_t>(d);
    return std::nullopt;
  }
  if (column != SQLITE_TEXT || s.empty() || s.size() > 20) return std::nullopt;
  std::size_t at = s[0] == '-' || s[0] == '+' ? 1 : 0;
  if (at == s.size()) return std::nullopt;
  for (std::size_t k = at; k < s.size(); ++k)
    if (s[k] < '0' || s[k] > '9') return std::nullopt;
  errno = 0;
  char* endp = nullptr;
  const long long v = std::strtoll(s.c_str(), &endp, 10);
  if (errno == ERANGE) return std::nullopt;
  return v;
}

// A real number in a text ("0.5"), nothing else: no spaces, no trailing bytes.
std::optional<double> realNumber(const std::string& s) {
  if (s.empty() || s.size() > 64 || std::isspace(static_cast<unsigned char>(s[0])))
    return std::nullopt;
  errno = 0;
  char* endp = nullptr;
  const double v = std::strtod(s.c_str(), &endp);
  if (endp != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return std::nullopt;
  return v;
}

// The bytes of an unreadable value for the log: printable ones as they are, others in hex,
// at most 64 of them.
std::string shownBytes(const std::string& bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (std::size_t k = 0; k < bytes.size() && k < 64; ++k) {
    const auto c = static_cast<unsigned char>(bytes[k]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      out += "\\x";
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  if (bytes.size() > 64) out += "... (" + std::to_string(bytes.size()) + " bytes)";
  return out;
}

const char* columnName(int column) {
  switch (column) {
    case SQLITE_INTEGER:
      return "integer";
    case SQLITE_FLOAT:
      return "real";
    case SQLITE_TEXT:
      return "text";
    case SQLITE_BLOB:
      return "blob";
    default:
      return "null";
  }
}

}  // namespace

// Reads every row. A value stored in another form than its type (an int as text) is taken in
// its own form; one that cannot be read as its type at all is left out of memory and its key
// listed in *unreadable, so that it is kept aside instead of being overwritten without a word.
bool Store::loadAll(std::vector<std::string>* unreadable) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
    return false;
  int rc = SQLITE_OK;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    Cell c;
    std::string key = columnBytes(st, 0);
    const int type = sqlite3_column_int(st, 1);
    c.column = sqlite3_column_type(st, 2);
    if (c.column == SQLITE_INTEGER) c.i = sqlite3_column_int64(st, 2);
    if (c.column == SQLITE_FLOAT) c.d = sqlite3_column_double(st, 2);
    if (c.column == SQLITE_TEXT || c.column == SQLITE_BLOB) c.s = columnBytes(st, 2);
    bool ok = false;
    if (type == static_cast<int>(StoreType::Int)) {
      const auto n = wholeNumber(c.column, c.i, c.d, c.s);
      ok = n && *n >= std::numeric_limits<int>::min() && *n <= std::numeric_limits<int>::max();
      if (ok) c = Cell{StoreType::Int, SQLITE_INTEGER, *n, 0, {}};
    } else if (type == static_cast<int>(StoreType::Float)) {
      ok = c.column == SQLITE_FLOAT || c.column == SQLITE_NULL;  // NaN is stored as NULL
      if (c.column == SQLITE_INTEGER) {
        ok = true;
        c.d = static_cast<double>(c.i);
      } else if (c.column == SQLITE_TEXT) {
        const auto v = realNumber(c.s);
        ok = v.has_value();
        c.d = v.value_or(0);
      }
      if (ok && c.column != SQLITE_NULL) c.column = SQLITE_FLOAT;
      c.type = StoreType::Float;
    } else if (type == static_cast<int>(StoreType::Text)) {
      ok = c.column == SQLITE_TEXT;
      c.type = StoreType::Text;
    }
    if (!ok) {
      char number[32] = "";
      if (c.column == SQLITE_INTEGER) std::snprintf(number, sizeof number, "%lld", (long long)c.i);
      if (c.column == SQLITE_FLOAT) std::snprintf(number, sizeof number, "%.17g", c.d);
      SDL_Log("store: \"%s\" (type %d) holds %s '%s' that cannot be read as its type; %s",
              shownBytes(key).c_str(), type, columnName(c.column),
              *number ? number : shownBytes(c.s).c_str(),
              readOnly_ ? "it reads as absent this run" : "keeping it aside in prefs_aside");
      unreadable->push_back(std::move(key));
      continue;
    }
    values_.insert_or_assign(std::move(key), std::move(c));
  }
  sqlite3_finalize(st);
  return rc == SQLITE_DONE;
}

// Moves the rows of `keys` from prefs to prefs_aside in one transaction: nothing is lost, and
// the keys read as absent from now on.
void Store::keepAside(const std::vector<std::string>& keys) {
  int rc = sqlite3_exec(db_,
                        "BEGIN IMMEDIATE;"
                        "CREATE TABLE IF NOT EXISTS prefs_aside("
                        "key TEXT NOT NULL, type, value, kept TEXT NOT NULL)",
                        nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  if (rc == SQLITE_OK)
    rc = sqlite3_prepare_v2(db_,
                            "INSERT INTO prefs_aside(key, type, value, kept) "
                            "SELECT key, type, value, datetime('now') FROM prefs WHERE key = ?1",
                            -1, &st, nullptr);
  for (std::size_t k = 0; rc == SQLITE_OK && k < keys.size(); ++k) {
    rc = bindText(st, 1, keys[k]);
    if (rc == SQLITE_OK) rc = sqlite3_step(st);
    if (rc == SQLITE_DONE) {
      sqlite3_reset(st);
      Done done{del_};
      rc = bindText(del_, 1, keys[k]);
      if (rc == SQLITE_OK) rc = sqlite3_step(del_);
      if (rc == SQLITE_DONE) rc = SQLITE_OK;
    }
  }
  sqlite3_finalize(st);
  if (rc == SQLITE_OK) rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) {
    if (!sqlite3_get_autocommit(db_)) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    SDL_Log("store: could not keep %zu unreadable value(s) aside (%s); they stay in prefs",
            keys.size(), sqlite3_errstr(rc));
  }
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

bool Store::addInt(std::string_view key, int delta, int lo, int hi, int def) {
  Change c{Change::Add, std::string(key), {}};
  c.cell.i = delta;
  c.lo = lo;
  c.hi = std::max(lo, hi);
  c.def = def;
  return change(std::move(c));
}

bool Store::raiseInt(std::string_view key, int value, int def) {
  Change c{Change::Raise, std::string(key), {}};
  c.cell.i = value;
  c.def = def;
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

namespace {

// The counter a change works out from `base`.
int counterAfter(bool add, std::int64_t operand, int lo, int hi, int base) {
  return add ? clampToRange(std::int64_t{std::clamp(base, lo, hi)} + operand, lo, hi)
             : clampToRange(std::max<std::int64_t>(base, operand));
}

}  // namespace

void Store::applyInMemory(const Change& c) {
  switch (c.kind) {
    case Change::Put:
      values_.insert_or_assign(c.key, c.cell);
      break;
    case Change::Add:
    case Change::Raise: {
      const int v = counterAfter(c.kind == Change::Add, c.cell.i, c.lo, c.hi, getInt(c.key, c.def));
      values_.insert_or_assign(c.key, Cell{StoreType::Int, SQLITE_INTEGER, v, 0, {}});
      break;
    }
    case Change::Erase:
      values_.erase(c.key);
      break;
    case Change::EraseAll:
      values_.clear();
      break;
  }
}

// Counters that another copy of the game may have moved on come back as the file held them.
void Store::takeFreshLocked() {
  for (auto& [key, v] : fresh_) {
    const bool stillPending = std::any_of(pending_.begin(), pending_.end(), [&](const Change& p) {
      return p.kind == Change::EraseAll || p.key == key;
    });
    if (!stillPending)
      values_.insert_or_assign(key, Cell{StoreType::Int, SQLITE_INTEGER, v, 0, {}});
  }
  fresh_.clear();
}

// Memory first, so the next read sees the change whatever the file does.
bool Store::change(Change c) {
  if (!db_) {
    applyInMemory(c);
    return !readOnly_;  // the in-memory store keeps everything it is given
  }
  std::lock_guard<std::mutex> lock(mutex_);
  takeFreshLocked();
  applyInMemory(c);
  // Only the newest change of a key matters; an erase of all supersedes everything before it.
  // A counter's change is worked out against the file, so it queues behind the changes of its
  // key, unless it folds into a plain value kept for the same key.
  switch (c.kind) {
    case Change::EraseAll:
      pending_.clear();
      pending_.push_back(std::move(c));
      break;
    case Change::Put:
    case Change::Erase:
      std::erase_if(pending_,
                    [&c](const Change& p) { return p.kind != Change::EraseAll && p.key == c.key; });
      pending_.push_back(std::move(c));
      break;
    case Change::Add:
    case Change::Raise: {
      const auto last = std::find_if(pending_.rbegin(), pending_.rend(), [&c](const Change& p) {
        return p.kind == Change::EraseAll || p.key == c.key;
      });
      if (last != pending_.rend() && last->kind == Change::Put) {
        last->cell = values_.at(c.key);  // the plain value memory held, changed as memory is
      } else if (last != pending_.rend() && last->kind == Change::Raise &&
                 c.kind == Change::Raise) {
        last->cell.i = std::max(last->cell.i, c.cell.i);
      } else {
        pending_.push_back(std::move(c));
      }
      break;
    }
  }
  const bool ok = writeLocked();
  if (ok) takeFreshLocked();
  if (!ok) startRetries();
  return ok;
}

// The int the file holds under `key` now, `def` when absent or not readable as an int.
int Store::readIntLocked(const std::string& key, int def, int* out) {
  Done done{get_};
  *out = def;
  int rc = bindText(get_, 1, key);
  if (rc == SQLITE_OK) rc = sqlite3_step(get_);
  if (rc == SQLITE_ROW) {
    if (sqlite3_column_int(get_, 0) == static_cast<int>(StoreType::Int)) {
      const int column = sqlite3_column_type(get_, 1);
      const std::string text = column == SQLITE_TEXT ? columnBytes(get_, 1) : std::string();
      const auto n =
          wholeNumber(column, sqlite3_column_int64(get_, 1), sqlite3_column_double(get_, 1), text);
      if (n) *out = clampToRange(*n);
    }
    rc = SQLITE_DONE;
  }
  return rc == SQLITE_DONE ? SQLITE_OK : rc;
}

int Store::applyLocked(const Change& c) {
  if (c.kind == Change::Add || c.kind == Change::Raise) {
    // Read, change and write inside the caller's transaction: another copy's committed change
    // to the counter is the base this one builds on.
    int base = c.def;
    int rc = readIntLocked(c.key, c.def, &base);
    if (rc != SQLITE_OK) return rc;
    Change put{Change::Put, c.key, {}};
    put.cell.type = StoreType::Int;
    put.cell.column = SQLITE_INTEGER;
    put.cell.i = counterAfter(c.kind == Change::Add, c.cell.i, c.lo, c.hi, base);
    rc = applyLocked(put);
    if (rc == SQLITE_OK) landed_[c.key] = static_cast<int>(put.cell.i);
    return rc;
  }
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
  // A counter's read and write, or several changes, go in one transaction.
  const bool several =
      pending_.size() > 1 || pending_[0].kind == Change::Add || pending_[0].kind == Change::Raise;
  landed_.clear();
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
      notices::post(Notice::StoreBusy);
    }
    return false;
  }
  if (loggedFailure_) {
    SDL_Log("store: %zu kept change(s) saved to %s", pending_.size(), path_.c_str());
    loggedFailure_ = 0;
    notices::post(Notice::StoreSavedLater);
  }
  for (auto& [key, v] : landed_) fresh_.insert_or_assign(key, v);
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
  takeFreshLocked();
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
void PlayerPrefs::addInt(std::string_view key, int delta, int lo, int hi, int def) {
  store().addInt(key, delta, lo, hi, def);
}
void PlayerPrefs::raiseInt(std::string_view key, int value, int def) {
  store().raiseInt(key, value, def);
}
bool PlayerPrefs::hasKey(std::string_view key) { return store().hasKey(key); }
void PlayerPrefs::deleteKey(std::string_view key) { store().deleteKey(key); }
void PlayerPrefs::deleteAll() { store().deleteAll(); }

}  // namespace p8
