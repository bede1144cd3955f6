// The spell inventory on the match screen: builds the spell list for the player's character,
// opens and closes it on the Spell button, follows every progress snapshot, and turns taps on
// the cast and level-up panels into the two remote actions of the inventory.
#pragma once

#include <memory>

#include "match/common/match_manager_object.hpp"
#include "match/spells/inventory/view_model.hpp"
#include "match/spells/inventory/views/spell_root_panel.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory {

class SpellsController : public Common::MatchControllerBase {
 public:
  // The inventory overlay (set when the screen is built).
  ui::Ref<Views::SpellRootPanel> RootPanel;

  // Builds the inventory overlay under parent and the controller on it.
  static SpellsController& Create(ui::Node& parent);

  // Casts the spell shown (its id, argument and cost), the retry counter starting at 0.
  void TappedUseButton(const std::shared_ptr<const ViewEntity>& viewEntity);

  // The view model (null before Start).
  ViewModel* GetViewModel() const { return _viewModel.get(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Bind();
  void BindList(const LevelViewEntityMap& map);
  static void PublishBehavior(Connection::BehaviorStatus status);
  static void Play(tween::Sequence s);
  void Close();
  // Back to what the last spells list says (after a refused cast or level-up).
  void ReapplyLastList();

  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
  rx::CompositeDisposable _listTaps;  // the taps of the list built last
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory
