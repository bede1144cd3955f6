// The tutorial screen ("TutorialScene"): the match screen around the tutorial manager (no
// connection checker, no turn timers), with the overlay of the scripted stages on top.
#pragma once

#include <string_view>

#include "platform/overlay/settings.hpp"
#include "platform/ui/stage.hpp"

namespace Orvane::Scripts::Match::Tutorial::Scene {

inline constexpr const char* TutorialSceneName = "TutorialScene";
// The stages of the three tutorials (one per game), with their texts in English and Japanese.
inline constexpr std::string_view StagesResource = "Text/Json/TutorialStages";

// Reads the stages from StagesResource and checks that every entry point they call exists.
// Throws overlay::SettingsError naming the tutorial, the stage and the field.
overlay::OverlaySettings LoadStages();
// Builds the tutorial screen under root (a ui::Stage screen builder).
void BuildTutorialScene(ui::Node& root);
// Registers "TutorialScene".
void RegisterTutorialScene(ui::Stage& stage);

}  // namespace Orvane::Scripts::Match::Tutorial::Scene
