// The spell cut-in on the match screen: sets the two avatars once per match and queues one
// cut-in for every spell cast, before every other animation of the same snapshot.
#pragma once

#include <memory>

#include "match/common/match_manager_object.hpp"
#include "match/spells/cutin/view_model.hpp"
#include "match/spells/cutin/views/spell_cut_in_panel.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn {

class SpellCutInController : public Common::MatchControllerBase {
 public:
  ui::Ref<Views::SpellCutInPanel> CutInPanel;

  // Builds the cut-in panel under parent (drawn above what parent holds so far) and the
  // controller beside it.
  static SpellCutInController& Create(ui::Node& parent);

  ViewModel* GetViewModel() const { return _viewModel.get(); }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
};

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn
