// The tutorial's match manager: the match core fed by the tutorial generator instead of the
// backend, answering every action at once, with entry points for the overlay's stages, events
// raised back to them, and the tutorial messages that narrow what the player may touch.
//
// Sections: creation and fields; IMatchManager actions; phase overrides; script entry points;
// binding to the overlay.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "match/common/match_manager_base.hpp"
#include "platform/overlay/overlay.hpp"
#include "platform/rx/rx.hpp"
#include "platform/ui/node.hpp"
#include "tutorial/generator/tutorial_data_generator.hpp"
#include "tutorial/manager/tutorial_spell_view_entity_factory.hpp"

namespace Orvane::Scripts::Match::Spells::Inventory::Views {
class SpellListPanel;
}
namespace Orvane::Scripts::Match::Tutorial::Views {
class TutorialOverlay;
}

namespace Orvane::Scripts::Match::Tutorial {

class TutorialManager final : public Common::MatchManagerBase {
 public:
  // The overlay facility's language index.
  enum class Language { English = 0, Japanese = 1 };
  // The name of the overlay manager's object in the tutorial screen.
  static constexpr const char* OverlayManagerName = "TutorialOverlayManager";

  // Created while the tutorial screen is built, before its controllers start: finds the overlay
  // manager named OverlayManagerName under screenRoot (a missing one is logged; the entry points
  // that need it then do nothing), sets its language by the device, describes the match as the
  // tutorial in the global state, builds the tutorial match (nothing is pushed yet), binds the
  // core, listens to the tutorial messages, and reads the tutorial's spells.
  explicit TutorialManager(ui::Node& screenRoot);
  // The same with the overlay manager given (may be null).
  explicit TutorialManager(overlay::OverlayManager* overlayManager);
  ~TutorialManager() override;

  // --- fields set up by the screen
  ui::Ref<overlay::OverlayManager> OverlayManager;
  // Raised for the overlay's stages (see BindOverlay).
  rx::Subject<rx::Unit> StartPlayerTurnEvent;
  rx::Subject<rx::Unit> StartOpponentTurnEvent;
  rx::Subject<rx::Unit> TappedSpellButtonEvent;
  rx::Subject<rx::Unit> EndSpellEffectEvent;
  rx::Subject<rx::Unit> TappedLevelUpButtonEvent;
  rx::Subject<rx::Unit> EndShowResultEvent;
  rx::Subject<rx::Unit> EndButtonsControlEvent;
  // The dimming layer, and the spell list whose cells and level-up buttons the arrows point at.
  ui::Ref<Views::TutorialOverlay> TutorialOverlay;
  ui::Ref<Spells::Inventory::Views::SpellListPanel> SpellListPanel;

  // --- IMatchManager: every action answers "Success" at once, after pushing its snapshots.
  std::shared_ptr<const Spells::MasterEntity> GetMasterEntity(std::string_view spellId) override;
  rx::Observable<Common::SimpleMessageResponse> Draw() override;
  rx::Observable<Common::SimpleMessageResponse> Stay() override;
  rx::Observable<Common::SimpleMessageResponse> Surrender() override;
  rx::Observable<Common::SimpleMessageResponse> CastSpell(const std::string& spellId,
                                                          const std::optional<std::string>& spellArg,
                                                          int32_t spellMana) override;
  rx::Observable<Common::SimpleMessageResponse> LevelUp() override;
  rx::Observable<Common::SimpleMessageResponse> ForceEndMatch() override;
  rx::Observable<Common::SimpleMessageResponse> Retire() override;
  void MatchEndPreProcess() override {}

  // --- phase operations as the script needs them
  void StartGame() override;
  void StartTurn() override;
  void ResetGame() override;
  void EndMatch() override;

  // --- script entry points, called by the overlay's stages
  void StartTutorial();
  void OpponentStay();
  void StartNextGame();
  void StartMatchResult();
  void ActiveDrawButton();
  void ActiveStayButton();
  void ActiveSpellButton();
  void StartTapSpellsButtonInstruction();
  void ActiveSurrenderButton();
  void StartTapSurrenderButtonInstruction();
  void DisableAllActionButton();
  void StartTapEliminateInstruction();
  void StartCastSpellInstruction();
  void StartLevelUpInstruction();
  void EndShowDeckInstruction();
  void SetOverlay();
  void SetUnmaskOnSpell(int groupIndex, int spellIndex);
  void SetUnmaskOnEliminateHigh();
  void SetUnmaskOnReturn();
  void SetUnmaskOnLevelUp2();

  // --- binding to the overlay (screen configuration)
  // The entry points a stage may name, each bound to the operation of the same name.
  static const std::vector<std::string>& EntryPointNames();
  // Binds every entry point of OverlayManager to this manager and raises each of the seven
  // events in it under the event's own name ("StartPlayerTurnEvent", ...).
  void BindOverlay();

  // --- reading (tests, screenshots)
  const Entities::MatchEntity& CachedMatch() const { return *_cachedMatch; }
  int32_t StartTurnCount() const { return _startTurnCount; }
  const TutorialSpellViewEntityFactory& SpellViewEntityFactory() const { return _tutorialSpellViewEntityFactory; }

 private:
  // Hands a copy of the tutorial match to the core (receivers keep what they were given).
  void Push();
  void SendButtons(bool drawable, bool stayable, bool spellable, bool surrenderable);
  // Points the active stage's first arrow at target (null: logged), then SetOverlay().
  void PointFirstArrowAt(ui::Node* target, const char* what);
  static rx::Observable<Common::SimpleMessageResponse> CreateObservable();

  TutorialMatch _cachedMatch;
  int32_t _startTurnCount = 0;
  TutorialSpellViewEntityFactory _tutorialSpellViewEntityFactory;
  ui::Listeners<std::size_t>::Id _arrowListener = 0;
  std::shared_ptr<int> _lifetime = std::make_shared<int>(0);  // entry points bound to the overlay check it
  // The tutorial messages and the overlay's events; end before the subjects above go.
  rx::CompositeDisposable _messageSubscriptions;
};

}  // namespace Orvane::Scripts::Match::Tutorial
