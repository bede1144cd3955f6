// The four level pips of an avatar: the first is lit from the start, the others light up in their
// level's colour when that level is reached.
#pragma once

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class LevelPanel : public ui::Component {
 public:
  ui::Ref<ui::Image> Level1Image;
  ui::Ref<ui::Image> Level2Image;
  ui::Ref<ui::Image> Level3Image;
  ui::Ref<ui::Image> Level4Image;

  // A sequence with one callback that colours the pip of level (2, 3 or 4; others change nothing).
  tween::Sequence SetLevel(int level);

 protected:
  void Start() override;
};

}  // namespace Orvane::Scripts::Match::Players::Views
