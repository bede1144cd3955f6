// The home screen's pages and tabs: a horizontally paged scroll view whose pages the player moves
// between by swiping or by tapping the tab toggles (kept in step both ways), the header, and the
// screen changes to the match and the tutorial.
#pragma once

#include <vector>

#include "home/views/header_view.hpp"
#include "platform/rx/subscription.hpp"
#include "platform/ui/scroll.hpp"
#include "platform/ui/widgets.hpp"
#include "shell/screen/scene_transition.hpp"

namespace Orvane::Scripts::Home {

class TabController : public Scripts::Common::ControllerBase {
 public:
  static constexpr const char* MatchSceneName = "MatchScene";
  static constexpr const char* TutorialSceneName = "TutorialScene";

  ui::Ref<Views::HeaderView> HeaderView;
  ui::Ref<ui::ScrollRect> ScrollView;
  // One tab toggle per page, in page order.
  std::vector<ui::Ref<ui::Toggle>> Toggles;

  // Pages the scroll view to the (first) toggle that is on.
  void GoToScreen();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  rx::CompositeDisposable _compositeDisposable;
};

}  // namespace Orvane::Scripts::Home
