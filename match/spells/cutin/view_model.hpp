// The spell cut-in's view model: the two avatars of the match, and one cut-in record for every
// action block of the game that ends with a spell.
#pragma once

#include <memory>
#include <string>

#include "match/common/i_match_manager.hpp"
#include "match/master/view_entity.hpp"
#include "platform/rx/rx.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn {

// The avatar pictures of the two players.
struct SpellCutInAvatarsViewEntity {
  std::string PlayerAvatarImageName;
  std::string OpponentAvatarImageName;
};

// One cut-in: who cast the spell, and the spell.
struct SpellsCutInViewEntity {
  bool IsMine = false;
  std::shared_ptr<const ViewEntity> SpellViewEntity;
};

class ViewModel {
 public:
  // Subscribes to the manager at once; the manager must outlive the view model.
  explicit ViewModel(Common::IMatchManager& matchManager);
  ~ViewModel();
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  rx::Subject<::Orvane::Scripts::Match::Spells::SpellCutIn::SpellCutInAvatarsViewEntity> SpellCutInAvatarsViewEntity;
  rx::Subject<SpellsCutInViewEntity> SpellCutInViewEntity;
  rx::CompositeDisposable CompositeDisposable;

 private:
  Common::IMatchManager& _matchManager;
};

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn
