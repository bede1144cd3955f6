// The frame shared by the inventory's cast and level-up panels: a dark rounded card with a
// fading group, and its two buttons side by side at the bottom.
#pragma once

#include <string>

#include "platform/ui/image.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look {

inline constexpr float PanelWidth = 900;
inline constexpr float PanelHeight = 900;

struct PanelFrame {
  ui::Node* Node = nullptr;
  ui::CanvasGroup* Group = nullptr;
  Scripts::Common::ButtonPanel* Confirm = nullptr;
  Scripts::Common::ButtonPanel* Cancel = nullptr;
};

// A centred card of PanelWidth x PanelHeight under parent, with alpha 0 (the panel hides it when it
// starts, after its buttons have started and taken their colours).
PanelFrame MakePanelFrame(ui::Node& parent, const std::string& name, const std::string& confirmTitle,
                          Scripts::Common::ButtonPanel::ColorTypes confirmColor);

}  // namespace Orvane::Scripts::Match::Spells::Inventory::Views::Look
