// The match dialogs' controller: binds the dialog view model to the dialog panels, and chains the
// start dialogs into the match manager's flow (ResetGame after the match start, ProgressGame
// after each game start). Also the menu with the retire flow and the action log.
#pragma once

#include <memory>

#include "match/common/match_manager_object.hpp"
#include "match/dialog/dialog_view_model.hpp"
#include "match/dialog/views/action_log_panel.hpp"
#include "match/dialog/views/game_result_panel.hpp"
#include "match/dialog/views/game_start_panel.hpp"
#include "match/dialog/views/match_result_panel.hpp"
#include "match/dialog/views/match_start_panel.hpp"
#include "match/dialog/views/menu_panel.hpp"
#include "match/dialog/views/message_panel.hpp"

namespace Orvane::Scripts::Match::Dialog {

class DialogController : public Common::MatchControllerBase {
 public:
  DialogController() = default;
  DialogController(const DialogController&) = delete;

  // Scene references.
  ui::Ref<Views::MatchStartPanel> MatchStartPanel;
  ui::Ref<Views::GameStartPanel> GameStartPanel;
  // Where the player's mana is shown: the mana animations fly there.
  ui::Ref<ui::Node> ManaPanelTransform;
  ui::Ref<Scripts::Common::ButtonPanel> ActionLogButton;
  ui::Ref<Views::ActionLogPanel> ActionLogPanel;
  ui::Ref<Views::MessagePanel> MessagePanel;
  ui::Ref<Views::GameResultPanel> GameResultPanel;
  ui::Ref<Views::MatchResultPanel> MatchResultPanel;
  ui::Ref<Scripts::Common::ButtonPanel> MenuButton;
  ui::Ref<Views::MenuPanel> MenuPanel;

  // The result text of a game ("You win!", "You lose...", "Draw"; empty for anything else).
  static std::string ResultMessage(Common::Result result);

  ViewModel* GetViewModel() const { return _viewModel.get(); }
  // True when the screen's manager runs the tutorial (anything but the online and solo manager).
  bool IsTutorial() const { return _isTutorial; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Bind();
  void Retire();
  ui::Vec3 ManaPosition() const;

  std::unique_ptr<ViewModel> _viewModel;
  rx::CompositeDisposable _compositeDisposable;
  bool _isTutorial = false;
  bool _matchResultQueued = false;
};

}  // namespace Orvane::Scripts::Match::Dialog
