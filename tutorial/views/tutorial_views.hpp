// The tutorial's views on the overlay layer: the dimming layer with its cut-out, the pop-up with
// its button area, and the arrow, in the game's looks.
#pragma once

#include <string>

#include "platform/overlay/overlay.hpp"

namespace Orvane::Scripts::Match::Tutorial::Views {

// The dimming layer over the screen; Unmask is the cut-out that leaves one element visible and
// tappable through it.
class TutorialOverlay : public overlay::DimLayer {
 public:
  ui::Ref<ui::Unmask> Unmask;

  // Builds the layer stretched over parent, hidden, in the game's dim colour.
  static TutorialOverlay& Create(ui::Node& parent, const std::string& name = "TutorialOverlay");
};

// A pop-up of the overlay: title, message and button label; its ButtonAreaPanel is shown only
// when the stage's pop-up asks for a button.
class TutorialPopupPanel : public overlay::PopupModule {
 public:
  ui::Ref<ui::Node> ButtonAreaPanel;

  static TutorialPopupPanel& Create(ui::Node& parent, const std::string& name = "TutorialPopupPanel");
};

// An arrow of the overlay, drawn with the tutorial's arrow picture.
class TutorialArrow : public overlay::ArrowModule {
 public:
  static constexpr const char* SpritePath = "Sprites/Tutorial/arrow";
  static TutorialArrow& Create(ui::Node& parent, const std::string& name = "TutorialArrow");
};

// The game's look of the overlay's parts.
overlay::Look TutorialLook();

}  // namespace Orvane::Scripts::Match::Tutorial::Views
