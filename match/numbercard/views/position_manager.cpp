// Even spacing between two limits.
#include "match/numbercard/views/position_manager.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

// Turns a count into that many evenly spaced points between two limit nodes; callers set the count
// first, then ask for points by index.
PositionManager::PositionManager(ui::Node* leftLimit, ui::Node* rightLimit)
    : _leftLimit(leftLimit), _rightLimit(rightLimit) {}

void PositionManager::SetCount(int count) {
  _pointCount = count < 0 ? 0 : count;
  CalculatePoints();
}

void PositionManager::CalculatePoints() {
  const int n = _pointCount;
  if (n == 0) return;
  const ui::Vec3 left = _leftLimit ? _leftLimit->GetPosition() : ui::Vec3{};
  const ui::Vec3 right = _rightLimit ? _rightLimit->GetPosition() : ui::Vec3{};
  const float d = static_cast<float>(n + 1);
  // Dividing by n + 1 keeps a gap at both ends: limits at x 0 and 8 with three points give a step
  // of 2 and slots at 2, 4 and 6.
  const ui::Vec3 step{(right.x - left.x) / d, (right.y - left.y) / d, (right.z - left.z) / d};
  _positions.assign(static_cast<std::size_t>(n), ui::Vec3{});
  ui::Vec3 p = left;
  for (int i = 0; i < n; ++i) {
    p = ui::Vec3{p.x + step.x, p.y + step.y, p.z + step.z};
    _positions[static_cast<std::size_t>(i)] = p;
  }
}

ui::Vec3 PositionManager::GetPosition(int index) const {
  // The check is against the stored points, not the count, so after a count of 0 the old slots are
  // still returned.
  if (index < 0 || static_cast<std::size_t>(index) >= _positions.size()) {
    return _leftLimit ? _leftLimit->GetPosition() : ui::Vec3{};
  }
  return _positions[static_cast<std::size_t>(index)];
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
