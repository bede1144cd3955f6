// A scroll view that hands drags across its scroll direction to its ancestors, so that a vertical
// list inside a horizontally paged view (or the reverse) still lets the outer view page.
#pragma once

#include "platform/ui/scroll.hpp"

namespace Orvane::Scripts::Common {

class OverlappableScrollRect : public ui::ScrollRect {
 public:
  // True while the current drag goes to the ancestors instead of this view.
  bool routeToParent = false;

  // The potential start of a drag goes to the ancestors (nearest first), then to this view.
  void OnInitializePotentialDrag(ui::PointerEvent& e) override;
  // A drag mostly along a direction this view does not scroll goes to the ancestors.
  void OnBeginDrag(ui::PointerEvent& e) override;
  void OnDrag(ui::PointerEvent& e) override;
  void OnEndDrag(ui::PointerEvent& e) override;

 private:
  // Calls every component of type I on each ancestor, from the parent up to the root.
  template <class I, class F>
  void ForwardToParents(const char* what, F call);
};

}  // namespace Orvane::Scripts::Common
