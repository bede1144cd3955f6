// The spell cut-in's view model.
#include "match/spells/cutin/view_model.hpp"

#include "match/entities/enum_extensions.hpp"
#include "match/master/view_entity_factory.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn {

// Turns two of the manager's streams into what the cut-in screen needs: the user list at match
// start becomes one pair of avatar names, and an action block becomes at most one cut-in record.
// The callbacks hold a bare this, so the subscriptions sit in CompositeDisposable, which the
// destructor disposes at the latest.
ViewModel::ViewModel(Common::IMatchManager& matchManager) : _matchManager(matchManager) {
  _matchManager.MatchStartEntity()
      .Subscribe([this](const std::vector<Entities::MatchUserEntity>& users) {
        ::Orvane::Scripts::Match::Spells::SpellCutIn::SpellCutInAvatarsViewEntity avatars;
        for (const auto& user : users) {
          if (user.Id == _matchManager.MyId()) {
            avatars.PlayerAvatarImageName = user.AvatarImageName;
          } else {
            avatars.OpponentAvatarImageName = user.AvatarImageName;
          }
        }
        SpellCutInAvatarsViewEntity.OnNext(avatars);
      })
      .AddTo(CompositeDisposable);
  _matchManager.UserActionsEntityForSpellCutIn()
      .Subscribe([this](const Entities::UserActionsEntity& block) {
        if (block.Actions.empty()) return;
        // Only the last action counts: a block holding a spell followed by some other action gives
        // no cut-in. The empty check before it keeps back() valid.
        const Entities::UserActionEntity& action = block.Actions.back();
        if (action.Name != Scripts::Common::EnumExtensions::GetDescription(Entities::UserActionNames::Spell)) return;
        SpellsCutInViewEntity cutIn;
        cutIn.IsMine = block.UserId == _matchManager.MyId();
        cutIn.SpellViewEntity = ViewEntityFactory::Instance().GetViewEntity(action.SpellId.value_or(""));
        SpellCutInViewEntity.OnNext(cutIn);
      })
      .AddTo(CompositeDisposable);
}

ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn
