// Built once per kind of binary with its own folders (see data_locations.h and CMakeLists.txt):
// not part of the platform library, so that the paths of the machine that built it reach only
// the binaries meant to carry them.
#include "platform/data_locations.h"

#if !defined(P8_DATA_FROM_BINARY) || !defined(P8_INSTALLED_DATA_DIR) || !defined(P8_BUILD_DIR) || \
    !defined(P8_SOURCE_DATA_DIR)
#error "data_locations.cpp needs the four P8_* folders of its binary (CMakeLists.txt)"
#endif

namespace p8 {

const DataLocations& dataLocations() {
  static constexpr DataLocations kLocations{P8_DATA_FROM_BINARY, P8_INSTALLED_DATA_DIR,
                                            P8_BUILD_DIR, P8_SOURCE_DATA_DIR};
  return kLocations;
}

}  // namespace p8
