// The spell inventory's view model: the player's spells by level, the latest spells list of the
// game, and the two remote actions of the inventory (cast a spell, level up) with the retries of
// the match view models.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/common/i_match_manager.hpp"
#include "match/master/view_entity_factory.hpp"
#include "match/online/view_model_base.hpp"
#include "platform/rx/rx.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory {

class ViewModel : public Common::ViewModelBase {
 public:
  // Sent on the message bus: true when a cast or level-up call starts, false when it is over
  // (answered, or refused by the game's rules).
  using SpellCastingRequestMessage = Inventory::SpellCastingRequestMessage;

  // Subscribes to the manager at once; the manager must outlive the view model.
  explicit ViewModel(Common::IMatchManager& matchManager);
  ~ViewModel() override;

  // The player's character's spells by level (ascending); notifies every value.
  rx::ReactiveProperty<LevelViewEntityMap> LevelSpellViewEntityMap{LevelViewEntityMap{}, rx::Notify::EverySet};
  // The latest spells list of the game; empty before the first progress step and after Reset.
  // Notifies every new record; setting empty while empty does not notify.
  rx::ReactiveProperty<std::optional<::Orvane::Scripts::Match::Spells::Inventory::SpellsListEntity>> SpellsListEntity{
      std::nullopt, rx::Notify::EverySet};
  // false when a cast call starts, true when it has been answered.
  rx::Subject<bool> IsSuccessCastingSpell;
  // A cast or level-up refused by the game's rules (not retried).
  rx::Subject<Common::ActionRefusal> ActionRefused;
  rx::CompositeDisposable CompositeDisposable;

  // Casts a spell (the retry counter starts again at 0).
  void UseSpell(const std::string& spellId, const std::optional<std::string>& spellArg, int32_t spellMana);
  // Levels the player up (the retry counter starts again at 0).
  void LevelUp();
  // Forgets the spells list (between games).
  void Reset();

 private:
  void SetSpellsList(std::optional<::Orvane::Scripts::Match::Spells::Inventory::SpellsListEntity> list);
  void UseSpellInternal(const std::string& spellId, const std::optional<std::string>& spellArg, int32_t spellMana);
  void LevelUpInternal();
  static void PublishRequest(bool requesting);

  Common::IMatchManager& _matchManager;
};

}  // namespace Orvane::Scripts::Match::Spells::Inventory
