// A press-and-hold button: publishes true when pressed and false when released.
#pragma once

#include <optional>

#include "platform/rx/subject.hpp"
#include "platform/ui/events.hpp"
#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Common {

class HoldableButton : public ui::Component, public ui::IPointerDownHandler, public ui::IPointerUpHandler {
 public:
  HoldableButton() = default;
  // A copy has its own value, empty.
  HoldableButton(const HoldableButton& other) : ui::Component(other) {}

  // Empty until the first press; then true while held, false once released.
  rx::ReactiveProperty<std::optional<bool>> IsPointerDown{std::nullopt};

  void OnPointerDown(ui::PointerEvent& e) override;
  void OnPointerUp(ui::PointerEvent& e) override;

 protected:
  // A button hidden while held counts as released, so that a hold never sticks.
  void OnDisable() override;
};

}  // namespace Orvane::Scripts::Common
