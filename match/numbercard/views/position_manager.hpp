// Even spacing of n points strictly between two reference points on the screen (hand rows, the
// deck row, the result rows, the show-deck row).
#pragma once

#include <cstddef>
#include <vector>

#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

class PositionManager {
 public:
  PositionManager() = default;
  // The two limits are read (their current world positions) each time the points are calculated.
  PositionManager(ui::Node* leftLimit, ui::Node* rightLimit);

  // Stores the count and calculates the points.
  void SetCount(int count);
  // Slot i = left + (i + 1) * (right - left) / (n + 1), per coordinate. With n = 0 the previous
  // points stay.
  void CalculatePoints();
  // Slot index (the last calculated points); the left limit's position when out of range.
  ui::Vec3 GetPosition(int index) const;
  int GetCount() const { return _pointCount; }

 private:
  ui::Ref<ui::Node> _leftLimit;
  ui::Ref<ui::Node> _rightLimit;
  int _pointCount = 0;
  std::vector<ui::Vec3> _positions;
};

}  // namespace Orvane::Scripts::Match::NumberCard::Views
