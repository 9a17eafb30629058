#include "platform/number_text.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string>

namespace p8 {

namespace detail {

bool parseFloatByStrtod(std::string_view text, float& out) {
  if (text.empty()) return false;
  // What from_chars refuses and strtod takes: leading space, a '+', hexadecimal.
  if (std::isspace(static_cast<unsigned char>(text[0])) || text[0] == '+') return false;
  const std::size_t i = text[0] == '-' ? 1 : 0;
  if (text.size() > i + 1 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X'))
    return false;
  const std::string copy(text);
  char* end = nullptr;
  errno = 0;
  const float v = std::strtof(copy.c_str(), &end);
  if (end != copy.c_str() + copy.size()) return false;
  // from_chars reports out-of-range results (overflow and underflow) and leaves `out` alone.
  if (errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace detail

bool parseFloat(std::string_view text, float& out) {
#if defined(__cpp_lib_to_chars) || (defined(__GLIBCXX__) && __GNUC__ >= 11)
  float v = 0;
  auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
  if (ec != std::errc() || p != text.data() + text.size()) return false;
  out = v;
  return true;
#else
  return detail::parseFloatByStrtod(text, out);
#endif
}

}  // namespace p8
