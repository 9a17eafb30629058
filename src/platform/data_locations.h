// Where the game looks for its data when no folder is named. The answer is baked in at build
// time and differs per binary, so it lives in data_locations.cpp alone, which each program
// links in one of its builds: the build tree's programs know the configured install prefix,
// the build folder and the source tree's data/; the Debian package's binary knows /usr only.
#pragma once

namespace p8 {

struct DataLocations {
  const char* besideBinary;  // relative to the binary's own folder
  const char* installed;     // absolute: the share folder of the prefix built for; "" for none
  const char* buildTree;     // programs inside this folder read sourceData; "" for none
  const char* sourceData;    // the source tree's data/; "" for none
};

const DataLocations& dataLocations();

}  // namespace p8
