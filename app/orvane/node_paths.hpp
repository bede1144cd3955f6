// The node paths of what a player taps or reads on each screen, from the screen's root, as the
// automation protocol takes them (docs/automation.md lists them; the end-to-end tests and the demo
// use only these).
#pragma once

#include <string>

namespace Orvane::App::Paths {

// Any screen that shows an alert: the alert, its text and its buttons (one-button alerts use the
// left one).
inline constexpr const char* Alert = "AlertPanel";
inline constexpr const char* AlertMessage = "AlertPanel/Box/Message";
inline constexpr const char* AlertLeftButton = "AlertPanel/Box/Buttons/LeftButton";
inline constexpr const char* AlertRightButton = "AlertPanel/Box/Buttons/RightPanel/RightButton";

// The opening screen ("OpeningScene").
inline constexpr const char* StartButton = "OpeningRootPanel/StartButton";
inline constexpr const char* VersionText = "OpeningRootPanel/VersionText";
inline constexpr const char* UserIdText = "OpeningRootPanel/UserIdText";
inline constexpr const char* LoadingStatus = "LoadingPanel/Status";

// The home screen ("HomeScene").
inline constexpr const char* NameText = "HeaderView/NameText";
inline constexpr const char* GoldText = "HeaderView/GoldText";
inline constexpr const char* EditNameButton = "HeaderView/EditNameButton";
inline constexpr const char* SoloTab = "Tabs/SoloTab";
inline constexpr const char* OnlineTab = "Tabs/OnlineTab";
inline constexpr const char* SoloPage = "Pages/Viewport/Content/SoloPage";
inline constexpr const char* OnlinePage = "Pages/Viewport/Content/OnlinePage";
inline constexpr const char* SeasonText = "Pages/Viewport/Content/SoloPage/MainView/SeasonView/SeasonText";
inline constexpr const char* EndsInText = "Pages/Viewport/Content/SoloPage/MainView/SeasonView/EndsInText";
inline constexpr const char* MakingSoloMatch = "Overlay/MakingSingleMatchPanel";

// A difficulty row of the solo list (open or locked) by its id, and the parts of an open row.
inline std::string DifficultyCell(const std::string& id) {
  return "Pages/Viewport/Content/SoloPage/MainView/List/Viewport/Content/Difficulty-" + id;
}
inline std::string DifficultyName(const std::string& id) { return DifficultyCell(id) + "/NameText"; }
inline std::string DifficultyReward(const std::string& id) { return DifficultyCell(id) + "/RewardPanel/RewardAmountText"; }
inline std::string DifficultyCleared(const std::string& id) { return DifficultyCell(id) + "/ClearedText"; }
inline std::string DifficultyLocked(const std::string& id) { return DifficultyCell(id) + "/LockedText"; }

// The match screen ("MatchScene"; the tutorial screen "TutorialScene" is the same screen with the
// tutorial's overlay on top). The player's action buttons:
inline constexpr const char* DrawButton = "PlayersLayer/Players/PlayerPanel/DrawPanel";
inline constexpr const char* StayButton = "PlayersLayer/Players/PlayerPanel/StayPanel";
inline constexpr const char* SurrenderButton = "PlayersLayer/Players/PlayerPanel/SurrenderPanel";
inline constexpr const char* SpellButton = "PlayersLayer/Players/PlayerPanel/SpellsPanel";
// The card area's numbers and the deck view.
inline constexpr const char* PlayerScore = "NumberCardArea/NumbersAreaPanel/PlayerScorePlate/PlayerScore";
inline constexpr const char* OpponentScore = "NumberCardArea/NumbersAreaPanel/OpponentScorePlate/OpponentScore";
inline constexpr const char* GoalText = "NumberCardArea/NumbersAreaPanel/GoalPlate/Goal";
inline constexpr const char* ShowDeckButton = "NumberCardArea/NumbersAreaPanel/ShowDeckButton";
// The spell inventory: a spell's cell by level and id, a level's level-up button, and the
// confirm and cancel buttons of the cast and level-up panels.
inline std::string SpellCell(int level, const std::string& spellId) {
  return "SpellRootPanel/Window/ListArea/SpellListPanel/ScrollView/Level" + std::to_string(level) + "/Cells/" + spellId;
}
inline std::string LevelUpButton(int level) {
  return "SpellRootPanel/Window/ListArea/SpellListPanel/ScrollView/Level" + std::to_string(level) +
         "/Header/ShowLevelUpPanelButton";
}
inline constexpr const char* CastButton = "SpellRootPanel/Panels/SpellCastPanel/ConfirmButton";
inline constexpr const char* CastCancelButton = "SpellRootPanel/Panels/SpellCastPanel/CancelButton";
inline constexpr const char* LevelUpConfirmButton = "SpellRootPanel/Panels/LevelUpPanel/ConfirmButton";
// The dialogs: menu, retire, the start and result panels and the way home.
inline constexpr const char* MenuButton = "MatchButtons/MenuButton";
inline constexpr const char* ActionLogButton = "MatchButtons/ActionLogButton";
inline constexpr const char* MenuPanel = "Dialogs/MenuPanel";
inline constexpr const char* RetireButton = "Dialogs/MenuPanel/Box/RetireButton";
inline constexpr const char* MenuCancelButton = "Dialogs/MenuPanel/Box/CancelButton";
inline constexpr const char* MatchStartPanel = "Dialogs/MatchStartPanel";
inline constexpr const char* GameResultPanel = "Dialogs/GameResultPanel";
inline constexpr const char* MatchResultPanel = "Dialogs/MatchResultPanel";
inline constexpr const char* MatchResultText = "Dialogs/MatchResultPanel/BackgroundImage/ResultText";
inline constexpr const char* BackToHomeButton = "Dialogs/MatchResultPanel/BackgroundImage/BackToHomeButton";
// The match screen's connection alert.
inline constexpr const char* MatchAlert = "Transition/AlertPanel";
inline constexpr const char* MatchAlertButton = "Transition/AlertPanel/Box/Buttons/LeftButton";
// The tutorial's pop-up and its button ({"cmd": "overlay"} names what to tap next).
inline constexpr const char* TutorialPopupTitle = "TutorialOverlayManager/Popups/TutorialPopupPanel/Title";
inline constexpr const char* TutorialPopupButton = "TutorialOverlayManager/Popups/TutorialPopupPanel/ButtonArea";

}  // namespace Orvane::App::Paths
