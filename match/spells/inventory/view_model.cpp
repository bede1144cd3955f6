// The spell inventory's view model.
#include "match/spells/inventory/view_model.hpp"

#include "shell/messaging/message_broker.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory {

using SimpleMessageResponse = Common::SimpleMessageResponse;

// Holds the inventory's state and sends its two actions to the manager. The character picks the
// spell map, each spells list is stored as the latest snapshot, and the Reset phase empties that
// snapshot. UseSpell and LevelUp wrap their call in a pair of request messages, true before it and
// false once it is answered or refused, so listeners know when an action is under way.
ViewModel::ViewModel(Common::IMatchManager& matchManager) : _matchManager(matchManager) {
  _matchManager.Character()
      .Subscribe([this](const std::string& character) {
        LevelSpellViewEntityMap.SetValue(ViewEntityFactory::Instance().GetLevelViewEntityMap(character));
      })
      .AddTo(CompositeDisposable);
  _matchManager.SpellsListEntity()
      .Subscribe([this](const ::Orvane::Scripts::Match::Spells::Inventory::SpellsListEntity& list) {
        SetSpellsList(list);
      })
      .AddTo(CompositeDisposable);
  _matchManager.GamePhase()
      .Subscribe([this](const Common::GamePhase& phase) {
        if (phase == Common::GamePhase::Reset) Reset();
      })
      .AddTo(CompositeDisposable);
}

ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

// An empty list over an empty one is dropped, so a reset before the first snapshot, or a second
// reset in a row, does not reach the subscribers.
void ViewModel::SetSpellsList(std::optional<::Orvane::Scripts::Match::Spells::Inventory::SpellsListEntity> list) {
  if (!list && !SpellsListEntity.Value()) return;
  SpellsListEntity.SetValue(std::move(list));
}

void ViewModel::Reset() { SetSpellsList(std::nullopt); }

void ViewModel::PublishRequest(bool requesting) {
  Scripts::Common::MessageBroker::Default().Publish(SpellCastingRequestMessage{requesting});
}

void ViewModel::UseSpell(const std::string& spellId, const std::optional<std::string>& spellArg, int32_t spellMana) {
  // Every new action starts its own count, so repeats of an earlier one are not charged to it.
  RetryCount = 0;
  UseSpellInternal(spellId, spellArg, spellMana);
}

// Signals go out in a fixed order: IsSuccessCastingSpell false and the request message before the
// call, then true and the end of the request on success. A refusal ends the request too but raises
// ActionRefused instead of true.
void ViewModel::UseSpellInternal(const std::string& spellId, const std::optional<std::string>& spellArg,
                                 int32_t spellMana) {
  IsSuccessCastingSpell.OnNext(false);
  PublishRequest(true);
  // Connection failures are repeated by the base (same spell, argument and cost).
  StartAction<SimpleMessageResponse>(
      "CastSpell " + spellId,
      [this, spellId, spellArg, spellMana] { return _matchManager.CastSpell(spellId, spellArg, spellMana); },
      [this](const SimpleMessageResponse&) {
        IsSuccessCastingSpell.OnNext(true);
        PublishRequest(false);
      },
      [this](const Common::ActionRefusal& refusal) {
        // Refused by the rules (for example a snapshot took the mana meanwhile): nothing is under
        // way any more, so the action buttons and the inventory go back to the last records.
        PublishRequest(false);
        ActionRefused.OnNext(refusal);
      });
}

void ViewModel::LevelUp() {
  RetryCount = 0;
  LevelUpInternal();
}

// Unlike a cast, this does not touch IsSuccessCastingSpell, which would make the controller hide
// the inventory.
void ViewModel::LevelUpInternal() {
  PublishRequest(true);
  StartAction<SimpleMessageResponse>(
      "LevelUp", [this] { return _matchManager.LevelUp(); },
      [](const SimpleMessageResponse&) { PublishRequest(false); },
      [this](const Common::ActionRefusal& refusal) {
        PublishRequest(false);
        ActionRefused.OnNext(refusal);
      });
}

}  // namespace Orvane::Scripts::Match::Spells::Inventory
