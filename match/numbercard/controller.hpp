// The number-card controller: the screen component of the card area. When it starts it finds
// the match manager, creates the number-card view model and binds it to the panels: which
// animation each change of the hands, the goal, the deck or the last action calls, queued on the
// command queue in the order the changes were published; the show-deck view is played at once.
//
// Every binding runs on the main thread: a change published there (the manager always publishes
// there) is handled at once, so the card area's animations join the queue in the manager's order,
// between those of the other controllers of the screen; one published elsewhere is posted there.
// The view model takes a hand's score, the goal and the mana before it changes the hand's cards,
// so the player's card moves show the hand's final total. The last spell, which decides how a
// removal, a replacement or a goal change is shown, is taken as it stood when the change was
// published, also for a change that had to be posted.
//
// On the match screen: Controller::Create(parent) builds the whole card area under parent as
// the object "NumberCardArea" (the band from y = 440 to y = 1540 of the 1080 x 1920 design
// canvas; above it the opponent's area, below it the player's area and action buttons) with the
// controller on it. The show-deck view covers the whole canvas while open, so the card area
// should be drawn after the players area.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "match/numbercard/view_model.hpp"
#include "match/numbercard/views/numbers_main_panel.hpp"
#include "match/numbercard/views/show_deck_panel.hpp"

namespace Orvane::Scripts::Match::NumberCard {

class Controller : public ui::Component {
 public:
  // The object that holds the card area and the controller.
  static constexpr const char* ObjectName = "NumberCardArea";
  // The screen object whose component is the match manager.
  static constexpr const char* MatchManagerObjectName = "MatchManager";

  ui::Ref<Views::NumbersMainPanel> NumbersMainPanel;
  ui::Ref<Views::ShowDeckPanel> ShowDeckPanel;
  // The player's mana display; only its position is used (where a draw's mana badge flies).
  ui::Ref<ui::Node> ManaPanel;

  // Builds the card area under parent (normally the screen's root) with the controller on it.
  static Controller& Create(ui::Node& parent);

  // Uses this manager instead of looking up the object "MatchManager" (call before Start).
  void SetMatchManager(::Orvane::Scripts::Match::Common::IMatchManager* manager) { _matchManager = manager; }
  ::Orvane::Scripts::Match::Common::IMatchManager* MatchManager() const { return _matchManager; }
  ViewModel* GetViewModel() const { return _viewModel.get(); }

  // Opens the show-deck view (also the action of a face-down opponent card's back).
  void ShowDeck();
  // Queues the removal animation the last spell calls for; any other spell logs "Undefined Spell".
  void RemovedNumberCard(const std::optional<std::string>& lastCastSpellId, bool isMine, int number, int score);
  // Pairs of replacements seen since the last exchange shown (1 before the first exchange).
  int ExchangeReplacementCount() const { return _exchangeReplacementCount; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  struct Replacement {
    int OldNumber = 0;
    int NewNumber = 0;
    bool Shown = false;  // already shown as part of an exchange
  };
  void Bind();
  void Enqueue(tween::Sequence sequence, std::function<void()> onComplete = {});
  void OnLastUserAction(const std::optional<ViewModel::UserActionEntity>& action);
  void OnGoal(int goal, const std::optional<std::string>& spellId);
  void OnReplacement(bool isMine, int oldNumber, int newNumber, const std::optional<std::string>& spellId);
  // Subscribes fn to source: each value is handed over on the main thread (at once when published
  // there), in publication order, together with the last spell as it stood when the value was
  // published (a later snapshot may have changed it by the time a posted value is handled).
  template <class T, class F>
  rx::Subscription BindWithSpell(const rx::Observable<T>& source, F fn);
  std::optional<std::string> LastSpellId() const;
  ui::Vec3 ManaPosition() const;
  std::function<void()> ShowDeckAction();

  ::Orvane::Scripts::Match::Common::IMatchManager* _matchManager = nullptr;
  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
  int _exchangeReplacementCount = 1;
  std::optional<Replacement> _playerReplacement;
  std::optional<Replacement> _opponentReplacement;
};

}  // namespace Orvane::Scripts::Match::NumberCard
