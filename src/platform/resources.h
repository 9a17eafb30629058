// Resources loaded by name from the data folder: "Levels/Level3" reads data/Levels/Level3.json.
// Names are relative and may not leave the data folder (no "..", no absolute paths, no
// backslashes or NUL); such a name is refused with a log line, as is a missing file.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

namespace p8 {

class Resources {
 public:
  // The data folder: set by --data-dir or P8_DATA_DIR, else data/ beside the binary, else
  // ../share/pocket-eight from the binary (an installed tree, wherever it was moved), else
  // the share folder the build was configured to install into, else the source tree's data/
  // (the last two as this binary's build of data_locations.cpp knows them).
  static void setDataDir(std::string dir);
  static const std::string& dataDir();
  // Says once, in one log line, when the data folder is missing or holds nothing (every level,
  // picture and sound would then be missing); false then.
  static bool checkDataDir();
  // Whether the data folder is missing or holds nothing. The loads that then fail stay quiet:
  // checkDataDir's one line says it for all of them.
  static bool dataDirUnusable();
  // True for a relative name made only of plain path segments.
  static bool isSafeName(std::string_view name);
  // Full path of a resource file (name with its extension); nullopt for an unsafe name.
  static std::optional<std::string> path(std::string_view nameWithExtension);
  // The text of "name.json" (or of the exact file when name has an extension).
  static std::optional<std::string> loadText(std::string_view name);
  // Parsed JSON of "name.json"; nullopt (logged) when missing or malformed.
  static std::optional<nlohmann::json> loadJson(std::string_view name);
  static bool exists(std::string_view nameWithExtension);
};

}  // namespace p8
