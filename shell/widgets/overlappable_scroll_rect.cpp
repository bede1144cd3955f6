// Drag routing of the overlappable scroll view.
#include "shell/widgets/overlappable_scroll_rect.hpp"

#include <cmath>
#include <functional>

namespace Orvane::Scripts::Common {

// Sends each drag either to this view or to its ancestors. OnBeginDrag decides once and stores the
// choice in routeToParent, which OnDrag and OnEndDrag follow, so a drag that changes direction
// midway keeps its receiver. ForwardToParents does not stop at the first ancestor that handles the
// event.
template <class I, class F>
void OverlappableScrollRect::ForwardToParents(const char* what, F call) {
  const std::function<void(I&)> fn = call;
  for (ui::Node* n = GetNode().GetParent(); n; n = n->GetParent()) ui::ExecuteOn<I>(*n, what, fn);
}

void OverlappableScrollRect::OnInitializePotentialDrag(ui::PointerEvent& e) {
  ForwardToParents<ui::IInitializePotentialDragHandler>(
      "OnInitializePotentialDrag", [&](ui::IInitializePotentialDragHandler& h) { h.OnInitializePotentialDrag(e); });
  // The direction is not known yet, so both sides prepare for the drag.
  ui::ScrollRect::OnInitializePotentialDrag(e);
}

void OverlappableScrollRect::OnBeginDrag(ui::PointerEvent& e) {
  const ui::Vec2 d = e.position - e.pressPosition;
  // In a vertical list a move of 30 across and 10 down goes to the ancestors, while 10 across and
  // 30 down scrolls the list. Equal distances stay here.
  const bool acrossHorizontally = !IsHorizontal() && std::fabs(d.x) > std::fabs(d.y);
  const bool acrossVertically = !IsVertical() && std::fabs(d.y) > std::fabs(d.x);
  if (acrossHorizontally || acrossVertically) {
    routeToParent = true;
    ForwardToParents<ui::IBeginDragHandler>("OnBeginDrag", [&](ui::IBeginDragHandler& h) { h.OnBeginDrag(e); });
    return;
  }
  routeToParent = false;
  ui::ScrollRect::OnBeginDrag(e);
}

void OverlappableScrollRect::OnDrag(ui::PointerEvent& e) {
  if (routeToParent) {
    ForwardToParents<ui::IDragHandler>("OnDrag", [&](ui::IDragHandler& h) { h.OnDrag(e); });
    return;
  }
  ui::ScrollRect::OnDrag(e);
}

void OverlappableScrollRect::OnEndDrag(ui::PointerEvent& e) {
  if (routeToParent) {
    ForwardToParents<ui::IEndDragHandler>("OnEndDrag", [&](ui::IEndDragHandler& h) { h.OnEndDrag(e); });
  } else {
    ui::ScrollRect::OnEndDrag(e);
  }
  routeToParent = false;
}

}  // namespace Orvane::Scripts::Common
