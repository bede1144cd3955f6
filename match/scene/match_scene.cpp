// The match screen: every object and controller, in drawing order (later is drawn on top).
//
//   Background                       the table
//   MatchManager                     the screen's match manager (MatchManagerObject)
//   PlayersLayer/Players             opponent band at the top, player band with the action buttons
//   NumberCardArea                   the deck, both hands, scores and goal; its show-deck view
//   Banners                          the players area's turn and level-up banners
//   MatchButtons                     the menu and action-log buttons
//   SpellRootPanel, SpellCutInPanel  the player's spells and the cut-in of every cast
//   Dialogs                          the dialog panels, DialogController
//   ActionNoticePanel                refusals and "reconnecting"
//   Transition                       loading panel, alert panel, TransitionController
//   SoundManager                     kept across screens (a second copy removes itself)
//
// Controllers queue their animations in the order they subscribed to the manager, so the order
// of creation below is the order of the animations of one snapshot.
#include "match/scene/match_scene.hpp"

#include <spdlog/spdlog.h>

#include <utility>

#include "match/common/match_manager_object.hpp"
#include "match/dialog/dialog_controller.hpp"
#include "match/numbercard/controller.hpp"
#include "match/online/match_manager.hpp"
#include "match/online/views/action_notice_controller.hpp"
#include "match/players/views/players_layout.hpp"
#include "match/spells/cutin/spell_cut_in_controller.hpp"
#include "match/spells/inventory/spells_controller.hpp"
#include "match/transition/transition_controller.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Scene {

using Scripts::Common::ButtonPanel;
using Scripts::Common::OrvaneColor;

namespace {

void BuildBackground(ui::Node& root) {
  ui::Node& node = root.AddChild("Background");
  node.Stretch();
  auto& image = node.AddComponent<ui::Image>(tween::Color{0.07f, 0.11f, 0.20f, 1});
  image.SetRaycastTarget(false);
}

// The menu and action-log buttons, drawn below the spell inventory.
std::pair<ButtonPanel*, ButtonPanel*> BuildMatchButtons(ui::Node& root) {
  ui::Node& node = root.AddChild("MatchButtons");
  node.Stretch();
  // The two buttons of online and solo matches, in the opponent's band between the level pips
  // and the opponent's speech bubble, below the health bar.
  ButtonPanel& log = ButtonPanel::Create(node, "ActionLogButton", {120, 80}, ButtonPanel::ColorTypes::Gray, "Log",
                                         ButtonPanel::RoundTypes::Both, 34);
  log.GetNode().SetAnchors({0, 0}, {0, 0});
  log.GetNode().SetAnchoredPosition({330, 1712});
  ButtonPanel& menu = ButtonPanel::Create(node, "MenuButton", {120, 80}, ButtonPanel::ColorTypes::Gray, "Menu",
                                          ButtonPanel::RoundTypes::Both, 34);
  menu.GetNode().SetAnchors({0, 0}, {0, 0});
  menu.GetNode().SetAnchoredPosition({460, 1712});
  return {&log, &menu};
}

Dialog::DialogController& BuildDialogs(ui::Node& root, ButtonPanel& log, ButtonPanel& menu) {
  ui::Node& node = root.AddChild("Dialogs");
  node.Stretch();
  auto& start = Dialog::Views::MatchStartPanel::Create(node);
  auto& gameStart = Dialog::Views::GameStartPanel::Create(node);
  auto& message = Dialog::Views::MessagePanel::Create(node);
  auto& gameResult = Dialog::Views::GameResultPanel::Create(node);
  auto& log_panel = Dialog::Views::ActionLogPanel::Create(node);
  auto& menu_panel = Dialog::Views::MenuPanel::Create(node);
  auto& matchResult = Dialog::Views::MatchResultPanel::Create(node);

  auto& controller = node.AddComponent<Dialog::DialogController>();
  controller.MatchStartPanel = start;
  controller.GameStartPanel = gameStart;
  controller.MessagePanel = message;
  controller.GameResultPanel = gameResult;
  controller.ActionLogPanel = log_panel;
  controller.ActionLogButton = log;
  controller.MenuPanel = menu_panel;
  controller.MenuButton = menu;
  controller.MatchResultPanel = matchResult;
  return controller;
}

void BuildTransition(ui::Node& root) {
  ui::Node& node = root.AddChild("Transition");
  node.Stretch();
  auto& exit = node.AddComponent<ui::Animator>();
  exit.AddFade("end", 0, 1.0);
  auto& transition = node.AddComponent<Scripts::Common::SceneTransition>();
  transition.TransitionAnim = exit;
  auto& loading = Scripts::Common::LoadingPanel::Create(node);
  auto& alert = Scripts::Common::AlertPanel::Create(node);
  auto& controller = node.AddComponent<TransitionController>();
  controller.LoadingPanel = loading;
  controller.AlertPanel = alert;
}

}  // namespace

void BuildMatchScene(ui::Node& root, std::shared_ptr<Common::IMatchManager> manager) {
  Common::IMatchManager* raw = manager.get();
  BuildBackground(root);
  Common::MatchManagerObject::Create(root, std::move(manager));

  // The players area first, the card area over it (its show-deck view covers the screen), the
  // banners of the players area above the cards.
  ui::Node& players = root.AddChild("PlayersLayer");
  players.Stretch();
  NumberCard::Controller& cards = NumberCard::Controller::Create(root);
  cards.SetMatchManager(raw);
  ui::Node& banners = root.AddChild("Banners");
  banners.Stretch();
  Players::Views::PlayersArea area = Players::Views::BuildPlayersArea(players, &banners);
  ui::Node* mana = nullptr;
  if (area.PlayersPanel && area.PlayersPanel->PlayerPanel && area.PlayersPanel->PlayerPanel->ManaPanel)
    mana = &area.PlayersPanel->PlayerPanel->ManaPanel->GetNode();
  cards.ManaPanel = mana;

  auto [log, menu] = BuildMatchButtons(root);
  Spells::Inventory::SpellsController::Create(root);
  Spells::SpellCutIn::SpellCutInController::Create(root);

  Dialog::DialogController& dialogs = BuildDialogs(root, *log, *menu);
  dialogs.ManaPanelTransform = mana;
  Common::ActionNoticeController::Create(root);
  BuildTransition(root);

  ui::Node& sound = root.AddChild("SoundManager");
  sound.AddComponent<Scripts::Common::SoundManager>();
}

void BuildMatchScene(ui::Node& root) {
  std::shared_ptr<Common::IMatchManager> manager;
  try {
    manager = std::make_shared<Common::MatchManager>();
  } catch (const std::exception& e) {
    spdlog::error("MatchScene: no match to show: {}", e.what());
  }
  BuildMatchScene(root, std::move(manager));
}

void RegisterMatchScene(ui::Stage& stage) {
  stage.RegisterScreen(MatchSceneName, [](ui::Node& root) { BuildMatchScene(root); });
}

}  // namespace Orvane::Scripts::Match::Scene
