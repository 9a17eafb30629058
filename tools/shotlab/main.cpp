// shotlab: plays one shot from a JSON file on the game's physics and prints what happened as
// JSON. Usage and formats: docs/shotlab.md.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "platform/physics_shot.h"
#include "play/table_layout.h"

namespace {
// Returns the exit status for a bad command line, so main can return the call directly; failures
// with the shot file exit with 1 instead.
int usage() {
  std::fprintf(stderr,
               "usage: shotlab SHOT.json [--trace] [--compact]\n"
               "  reads a shot (docs/shotlab.md), simulates it from a fresh world and prints\n"
               "  the result as JSON; --trace adds every fixed step, --compact prints one line\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string file;
  bool trace = false, compact = false;
  // Flags may come before or after the file name. A second name or an unknown dash word ends in
  // usage, so a file called -a.json has to be passed as ./-a.json.
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--trace") == 0)
      trace = true;
    else if (std::strcmp(argv[i], "--compact") == 0)
      compact = true;
    else if (argv[i][0] == '-' || !file.empty())
      return usage();
    else
      file = argv[i];
  }
  if (file.empty()) return usage();
  std::ifstream in(file);
  if (!in) {
    std::fprintf(stderr, "shotlab: cannot read %s\n", file.c_str());
    return 1;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  // With exceptions turned off by the false, bad JSON comes back as a discarded value, which must
  // be tested before use.
  auto j = nlohmann::json::parse(ss.str(), nullptr, false);
  if (j.is_discarded()) {
    std::fprintf(stderr, "shotlab: %s is not JSON\n", file.c_str());
    return 1;
  }
  std::string error;
  // shots/a.json gives shots; a bare a.json gives an empty parent, passed on as the current
  // directory.
  const std::string base = std::filesystem::path(file).parent_path().string();
  auto shotSpec = p8::parseShot(j, base.empty() ? "." : base, &error);
  // Resetting on failure sends both steps through the one error exit below.
  if (shotSpec && !p8::readShotTable(*shotSpec, &error)) shotSpec.reset();
  if (!shotSpec) {
    std::fprintf(stderr, "shotlab: %s: %s\n", file.c_str(), error.c_str());
    return 1;
  }
  shotSpec->trace = trace;
  const p8::ShotResult result = p8::runShot(*shotSpec);
  std::cout << p8::shotResultToJson(result, *shotSpec).dump(compact ? -1 : 2) << "\n";
  return 0;
}
