// Drawing the stage: the screen's tree, then the kept objects, in sibling order, with fading
// groups multiplying their alpha into their subtree and clip masks limiting their subtree.
#pragma once

#include "platform/ui/renderer.hpp"
#include "platform/ui/stage.hpp"

namespace ui {

struct DrawStats {
  int nodesDrawn = 0;
  bool animating = false;  // some graphic changes by itself (particles)
};

DrawStats DrawStage(const Stage& stage, Renderer& renderer, Color background = {0, 0, 0, 1});

}  // namespace ui
