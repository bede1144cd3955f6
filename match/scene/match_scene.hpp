// The match screen ("MatchScene"), assembled in one place: the screen object "MatchManager",
// the card area, the players area, the spell inventory and cut-in, the dialogs, the action
// notices, the transition (loading, alert, exit) and the battle music, on the 1080 x 1920
// portrait canvas.
#pragma once

#include <memory>

#include "match/common/i_match_manager.hpp"
#include "platform/ui/stage.hpp"

namespace Orvane::Scripts::Match::Scene {

inline constexpr const char* MatchSceneName = "MatchScene";

// Builds the match screen under root around manager (online, solo or the tutorial's).
void BuildMatchScene(ui::Node& root, std::shared_ptr<Common::IMatchManager> manager);
// Builds the match screen for GlobalVariables::MatchInfo with the online and solo manager
// (a ui::Stage screen builder). Without a described match or a signed-in user the screen shows
// the connection alert's way home instead of a match.
void BuildMatchScene(ui::Node& root);
// Registers "MatchScene" with the second builder.
void RegisterMatchScene(ui::Stage& stage);

}  // namespace Orvane::Scripts::Match::Scene
