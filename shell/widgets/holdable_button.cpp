// The press-and-hold button.
#include "shell/widgets/holdable_button.hpp"

namespace Orvane::Scripts::Common {

// Turns pointer events into one observable held state.
void HoldableButton::OnPointerDown(ui::PointerEvent&) { IsPointerDown.SetValue(true); }

void HoldableButton::OnPointerUp(ui::PointerEvent&) { IsPointerDown.SetValue(false); }

void HoldableButton::OnDisable() {
  // The check keeps a button that was never pressed at its empty value.
  if (IsPointerDown.Value() == true) IsPointerDown.SetValue(false);
}

}  // namespace Orvane::Scripts::Common
