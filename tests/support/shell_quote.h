// One argument quoted for /bin/sh, for the tests that run the game through a shell line.
#pragma once

#include <string>

namespace p8::test {

inline std::string quoted(const std::string& a) {
  std::string q = "'";
  for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

}  // namespace p8::test
