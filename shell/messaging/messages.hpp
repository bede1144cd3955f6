// Every record sent on the message bus, each in the namespace of the feature it belongs to.
// Publishers set the fields before publishing; receivers treat the record as read-only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "match/entities/match_entities.hpp"

namespace Orvane::Scripts::Match::Connection {
// What the local player is looking at, reported to the opponent by the connection checker.
// The checker declares it as its nested BehaviorStatus.
enum class BehaviorStatus { CardNavigation = 0, SpellInventory = 1, None = 2 };
}  // namespace Orvane::Scripts::Match::Connection

namespace Orvane::Scripts::Home {
// A solo match has been made: go to "MatchScene".
struct MoveMatchSceneMessage {};
// Go to "TutorialScene" with tutorial match information (nothing publishes it).
struct MoveTutorialSceneMessage {};
}  // namespace Orvane::Scripts::Home

namespace Orvane::Scripts::Match {
// Leave the match for the home screen; true when the match was the tutorial.
struct GoBackToHomeMessage {
  bool IsTutorial = false;
};
// Remote calls keep failing: show the connection alert.
struct ConnectionUnstableMessage {};
// The backend refused an action by the game's rules: show its short notice. Reason is the
// server's stable reason key ("notYourTurn"; empty when it named none), Message its sentence.
struct ActionRefusedMessage {
  std::string Reason;
  std::string Message;
};
// A failed call is being retried (Active, Attempt 1 to 5), or the retries are over (not Active:
// a retry went through or the connection alert was raised).
struct ReconnectingMessage {
  bool Active = false;
  int32_t Attempt = 0;
};
}  // namespace Orvane::Scripts::Match

namespace Orvane::Scripts::Match::Dialog {
// What the local player is doing, for the opponent's screen (empty: nothing in particular).
struct BehaviorStatusMessage {
  std::optional<Connection::BehaviorStatus> BehaviorStatus;
};
}  // namespace Orvane::Scripts::Match::Dialog

namespace Orvane::Scripts::Match::Players {
// A text to show in the opponent's speech bubble.
struct OpponentBehaviourStatusMessage {
  std::string BehaviourMessage;
};
// Show the player's speech for an action.
struct PlayersActionMessage {
  Entities::UserActionNames ActionName = Entities::UserActionNames::Draw;
};
}  // namespace Orvane::Scripts::Match::Players

namespace Orvane::Scripts::Match::Spells::Inventory {
// Open the spell inventory, or close it when it is open.
struct ToggleSpellsInventoty {};
// While true the action buttons are disabled: a cast or level-up call is under way.
// The spell inventory's view model names it as its nested SpellCastingRequestMessage.
struct SpellCastingRequestMessage {
  bool IsReqestingCastingSpell = false;
};
}  // namespace Orvane::Scripts::Match::Spells::Inventory

namespace Orvane::Scripts::Match::Tutorial {
// Set the four action buttons' interactable flags.
struct TutorialButtonInteractableMessage {
  bool Drawable = false;
  bool Stayable = false;
  bool Spellable = false;
  bool Surrenderable = false;
};
// The buttons now show what the script asked.
struct TutorialEndActionButtonControl {};
// Only this spell's cell may be tapped.
struct TutorialSpellInteractableMessage {
  std::string ActiveSpellId;
};
// Only this level's level-up button may be tapped.
struct TutorialLevelupInteractableMessage {
  int32_t Level = 0;
};
// Open the cast panel for the tutorial's spell.
struct TutorialOpenCastPanelMessage {};
// The player tapped the spell the script asked for.
struct TutorialTapSpellMessage {};
// The player tapped the level-up button the script asked for.
struct TutorialTapLevelUpButtonMessage {};
// A spell's effect has finished playing.
struct TutorialEndSpellEffectMessage {};
// Close the show-deck view.
struct TutorialCloseShowDeckMessage {};
}  // namespace Orvane::Scripts::Match::Tutorial
