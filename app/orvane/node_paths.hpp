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

}  // namespace Orvane::App::Paths
