// Elo ratings for online matches.
#pragma once

#include <cmath>
#include <utility>

namespace rules {

// The two ratings after a match. `score` is player a's result: 1 a won, 0 a lost, 0.5 drawn.
// Ratings never fall below 0.
inline std::pair<int, int> EloAfter(int a, int b, double score, int k) {
  const double expected = 1.0 / (1.0 + std::pow(10.0, (b - a) / 400.0));
  const int change = static_cast<int>(std::lround(k * (score - expected)));
  const int na = a + change, nb = b - change;
  return {na < 0 ? 0 : na, nb < 0 ? 0 : nb};
}

}  // namespace rules
