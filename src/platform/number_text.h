// Reads a floating-point number that is the whole of a text, as std::from_chars does: no
// leading space or '+', no hexadecimal, independent of the locale. Standard libraries without
// the floating-point from_chars (the browser build's) get the same answers from strtod.
#pragma once

#include <string_view>

namespace p8 {

// True when `text` is exactly one number and it fits a float; `out` is set then.
bool parseFloat(std::string_view text, float& out);

namespace detail {
// The strtod path of parseFloat, kept callable so the tests can hold it to from_chars.
bool parseFloatByStrtod(std::string_view text, float& out);
}  // namespace detail

}  // namespace p8
