// The two sides of a pair on screen, and values kept once per side.
#pragma once

#include <array>

namespace lemtaro {

enum class take_side { left, right };

inline constexpr std::array<take_side, 2> BOTH_SIDES{take_side::left, take_side::right};

/// "L" or "R", the side's mark in a take's name.
constexpr const char* side_letter(take_side side) { return side == take_side::left ? "L" : "R"; }

/// "left" or "right", for messages.
constexpr const char* side_name(take_side side) {
  return side == take_side::left ? "left" : "right";
}

/// One value for each side, indexed by the side: `last_take[side]`.
template <typename T>
struct per_side {
  T left{};
  T right{};

  T& operator[](take_side side) { return side == take_side::left ? left : right; }
  const T& operator[](take_side side) const { return side == take_side::left ? left : right; }
};

}  // namespace lemtaro
