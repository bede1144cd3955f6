// The node paths of the match screen that the end-to-end runs and the screenshots use.
#pragma once

namespace match_scene_testing::paths {

// Names the nodes that the tests, the player and the dialog recorder look up through MatchHarness.
// The paths start below the screen's root and leave out the screen's name, as the harness methods
// expect. They must match the node names in the scene exactly: for an unknown path Visible gives
// false and TextOf an empty string, so a renamed node shows up as a time-out or a failed
// comparison.
inline constexpr const char* MatchStartPanel = "Dialogs/MatchStartPanel";
inline constexpr const char* PlayerNameText = "Dialogs/MatchStartPanel/PlayerPanel/NameText";
inline constexpr const char* PlayerRatingText = "Dialogs/MatchStartPanel/PlayerPanel/RatingText";
inline constexpr const char* OpponentNameText = "Dialogs/MatchStartPanel/OpponentPanel/NameText";
inline constexpr const char* GameStartPanel = "Dialogs/GameStartPanel";
// Player counts its draws per distinct text of this node, so the text has to differ from game to
// game.
inline constexpr const char* GameCountText = "Dialogs/GameStartPanel/Box/GameCountText";
inline constexpr const char* MessagePanel = "Dialogs/MessagePanel";
inline constexpr const char* MessageText = "Dialogs/MessagePanel/Band/MessageText";
inline constexpr const char* GameResultPanel = "Dialogs/GameResultPanel";
inline constexpr const char* GameResultText = "Dialogs/GameResultPanel/Band/ResultText";
inline constexpr const char* MatchResultPanel = "Dialogs/MatchResultPanel";
inline constexpr const char* MatchResultText = "Dialogs/MatchResultPanel/BackgroundImage/ResultText";
inline constexpr const char* MatchResultRating = "Dialogs/MatchResultPanel/BackgroundImage/RatingText";
inline constexpr const char* MatchResultReason = "Dialogs/MatchResultPanel/BackgroundImage/ReasonText";
inline constexpr const char* BackToHomeButton = "Dialogs/MatchResultPanel/BackgroundImage/BackToHomeButton";
inline constexpr const char* MenuButton = "MatchButtons/MenuButton";
inline constexpr const char* MenuPanel = "Dialogs/MenuPanel";
// TextOf on this path gives the label, found on a child when the button node has no text itself.
inline constexpr const char* RetireButton = "Dialogs/MenuPanel/Box/RetireButton";
inline constexpr const char* CancelButton = "Dialogs/MenuPanel/Box/CancelButton";
inline constexpr const char* ActionLogButton = "MatchButtons/ActionLogButton";
inline constexpr const char* ActionLogPanel = "Dialogs/ActionLogPanel";
inline constexpr const char* ActionLogTitle = "Dialogs/ActionLogPanel/Box/TitleText";
inline constexpr const char* ActionLogBackground = "Dialogs/ActionLogPanel/BackgroundButton";
inline constexpr const char* AlertPanel = "Transition/AlertPanel";
inline constexpr const char* ActionNotice = "ActionNoticePanel";
inline constexpr const char* AlertMessage = "Transition/AlertPanel/Box/Message";
inline constexpr const char* AlertButton = "Transition/AlertPanel/Box/Buttons/LeftButton";
inline constexpr const char* HomeTitle = "Title";
inline constexpr const char* HomePlayerText = "PlayerText";
// A panel's path will do for a button: Tappable also looks for one among the node's children.
inline constexpr const char* DrawButton = "PlayersLayer/Players/PlayerPanel/DrawPanel";
inline constexpr const char* StayButton = "PlayersLayer/Players/PlayerPanel/StayPanel";
inline constexpr const char* SpellButton = "PlayersLayer/Players/PlayerPanel/SpellsPanel";
inline constexpr const char* ManaText = "PlayersLayer/Players/PlayerPanel/ManaPanel/ManaText";
inline constexpr const char* SpellRootPanel = "SpellRootPanel";
// A starting point for FindShown, which finds the spell cells below it by name.
inline constexpr const char* SpellList = "SpellRootPanel/Window/ListArea/SpellListPanel/ScrollView";
inline constexpr const char* SpellPanels = "SpellRootPanel/Panels";
inline constexpr const char* CutInPanel = "SpellCutInPanel";

}  // namespace match_scene_testing::paths
