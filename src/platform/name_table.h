#pragma once
// A name table for an enum whose values count up from 0: the scene's names of windows,
// buttons and the like, in enum order, and the look-up back from a name.

#include <cstddef>
#include <optional>
#include <string_view>

namespace p8 {

// The value whose name is `name`, none for a name the table does not hold.
template <typename E, std::size_t N>
std::optional<E> namedIn(const std::string_view (&names)[N], std::string_view name) {
  for (std::size_t i = 0; i < N; ++i)
    if (names[i] == name) return static_cast<E>(i);
  return std::nullopt;
}

}  // namespace p8
