// The action log of the current game: one row per run of actions, alternating between the two
// players, in a scrolling list.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "match/entities/match_entities.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/layout.hpp"
#include "platform/ui/scroll.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

// One row: a coloured header naming whose actions they are, and one line per action.
class UserActionsPanel : public ui::Component {
 public:
  ui::Ref<ui::Image> HeaderPanel;
  ui::Ref<ui::Text> HeaderText;
  ui::Ref<ui::VerticalLayoutGroup> VerticalLayoutGroup;
  // The template of a line (hidden).
  ui::Ref<ui::Text> UserActionText;

  // Builds the row's standard look under parent (960 wide).
  static UserActionsPanel& Create(ui::Node& parent, const std::string& name = "UserActionsPanel");

  // Fills the row: header colour and text for number and side, then one line per action.
  void AddUserAction(int number, bool isMine, const Entities::UserActionsEntity& actionsEntity);
  // The lines made by the last fill.
  std::vector<std::string> Lines() const;

  // The text of one action's line ("Draw : 7", "Spell : Replicate 3", "Stay").
  static std::string LineOf(const Entities::UserActionEntity& action);

 private:
  std::vector<ui::Ref<ui::Node>> _textObjects;
};

class ActionLogPanel : public ui::Component {
 public:
  static constexpr double _fadeDuration = 0.2;

  ui::Ref<ui::CanvasGroup> CanvasGroup;
  ui::Ref<ui::Text> TitleText;
  ui::Ref<ui::Button> BackgroundButton;
  ui::Ref<ui::VerticalLayoutGroup> VerticalLayoutGroup;
  ui::Ref<UserActionsPanel> UserActionsPanelTemplate;
  ui::Ref<ui::ScrollRect> ScrollRect;

  static ActionLogPanel& Create(ui::Node& parent, const std::string& name = "ActionLogPanel");

  tween::Sequence ShowAnimation();
  tween::Sequence HideAnimation();
  // Rebuilds the list at once; an absent log leaves only the title.
  void AddActionLog(int gameCount, const std::optional<std::vector<Entities::UserActionsEntity>>& actionLog,
                    const std::string& myId);
  // The rows made so far.
  std::vector<UserActionsPanel*> Rows() const;

 protected:
  void Start() override;
  void LateUpdate(double dt) override;

 private:
  std::vector<ui::Ref<ui::Node>> _actionsPanelObjects;
  int _scrollToBottomFrames = 0;
};

}  // namespace Orvane::Scripts::Match::Dialog::Views
