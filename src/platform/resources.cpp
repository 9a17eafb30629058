#include "platform/resources.h"

#include <SDL.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/data_locations.h"

namespace p8 {

namespace {
std::string& dataDirRef() {
  static std::string dir;
  return dir;
}

// An installed game keeps its data in share/pocket-eight beside its bin/ (or games/); that is
// looked for from the binary itself first, so that an installed tree still runs after it has
// been moved. The folders a binary knows come from its own build of data_locations.cpp.
std::string defaultDataDir() {
  if (const char* env = std::getenv("P8_DATA_DIR"); env && *env) return env;
  namespace fs = std::filesystem;
  const DataLocations& at = dataLocations();
  auto usable = [](const fs::path& p) {
    std::error_code ec;
    return !p.empty() && fs::is_directory(p / "Levels", ec);
  };
  fs::path bin;
  if (char* base = SDL_GetBasePath()) {
    bin = fs::path(base).lexically_normal();
    SDL_free(base);
    for (const fs::path& p : {bin / "data", bin / at.besideBinary})
      if (usable(p)) return p.lexically_normal().string();
  }
  // Programs of the build tree read the sources' data, even when a copy is installed.
  const std::string build = (fs::path(at.buildTree) / "").lexically_normal().string();
  const bool inBuildTree = *at.buildTree && bin.string().rfind(build, 0) == 0;
  if (!inBuildTree && usable(at.installed)) return at.installed;
  // Nothing usable: the folder this binary would most likely have read, for the log line.
  if (*at.sourceData) return at.sourceData;
  if (*at.installed) return at.installed;
  return (bin / at.besideBinary).lexically_normal().string();
}
}  // namespace

void Resources::setDataDir(std::string dir) { dataDirRef() = std::move(dir); }

const std::string& Resources::dataDir() {
  if (dataDirRef().empty()) dataDirRef() = defaultDataDir();
  return dataDirRef();
}

namespace {

// What is wrong with the data folder as a whole, or nothing.
const char* dataDirProblem(const std::string& dir) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return "is missing (or not a folder)";
  if (fs::directory_iterator(dir, ec) == fs::directory_iterator() || ec)
    return ec ? "cannot be read" : "is empty";
  return nullptr;
}

}  // namespace

bool Resources::dataDirUnusable() {
  // Asked by every failed load: the answer is kept for the folder it was given for.
  static std::string checked;
  static bool unusable = false;
  if (const std::string& dir = dataDir(); checked.empty() || dir != checked) {
    checked = dir;
    unusable = dataDirProblem(dir) != nullptr;
  }
  return unusable;
}

bool Resources::checkDataDir() {
  const std::string& dir = dataDir();
  const char* problem = dataDirProblem(dir);
  if (!problem) return true;
  SDL_Log("data folder '%s' %s: no levels, pictures, sounds or fonts can be loaded", dir.c_str(),
          problem);
  return false;
}

bool Resources::isSafeName(std::string_view name) {
  if (name.empty() || name.front() == '/') return false;
  for (char c : name)
    if (c == '\\' || c == '\0' || c == ':') return false;
  std::size_t start = 0;
  // The <= catches a trailing slash: for "Levels/" the second turn starts at 7, the size, and
  // finds an empty part.
  while (start <= name.size()) {
    std::size_t end = name.find('/', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return false;
    start = end + 1;
  }
  return true;
}

std::optional<std::string> Resources::path(std::string_view name) {
  if (!isSafeName(name)) {
    SDL_Log("resource name '%.*s' is not a plain relative name; refused",
            static_cast<int>(name.size()), name.data());
    return std::nullopt;
  }
  return dataDir() + "/" + std::string(name);
}

bool Resources::exists(std::string_view name) {
  auto p = path(name);
  std::error_code ec;
  return p && std::filesystem::is_regular_file(*p, ec);
}

std::optional<std::string> Resources::loadText(std::string_view name) {
  std::string file(name);
  if (std::filesystem::path(file).extension().empty()) file += ".json";
  auto p = path(file);
  if (!p) return std::nullopt;
  std::ifstream in(*p, std::ios::binary);
  if (!in) {
    if (!dataDirUnusable())
      SDL_Log("resource '%s' not found (%s)", std::string(name).c_str(), p->c_str());
    return std::nullopt;
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::optional<nlohmann::json> Resources::loadJson(std::string_view name) {
  auto text = loadText(name);
  if (!text) return std::nullopt;
  // The false turns off exceptions, so bad input, an empty file included, comes back as a
  // discarded value.
  auto j = nlohmann::json::parse(*text, nullptr, false);
  if (j.is_discarded()) {
    SDL_Log("resource '%s' is not valid JSON", std::string(name).c_str());
    return std::nullopt;
  }
  return j;
}

}  // namespace p8
