// Shared pieces of the dialog panels' standard look: a full-screen layer with its fading group,
// texts with the panels' font settings, and rounded boxes.
#pragma once

#include <string>

#include "platform/ui/image.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

// Stretches node over its parent and gives it a fading group (alpha as given).
ui::CanvasGroup& MakeLayer(ui::Node& node, float alpha = 0);
// A text child of the given rectangle (centre position and size in the parent's space), centred,
// shrinking to fit down to minSize.
ui::Text& MakeText(ui::Node& parent, const std::string& name, ui::Vec2 position, ui::Vec2 size, float fontSize,
                   tween::Color color, bool bold = false, float minSize = 18);
// A rounded plain box child.
ui::Image& MakeBox(ui::Node& parent, const std::string& name, ui::Vec2 position, ui::Vec2 size, tween::Color color,
                   float radius = 36);

}  // namespace Orvane::Scripts::Match::Dialog::Views
