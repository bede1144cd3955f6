// Plays the whole tutorial screen the way a player following the stages would: it presses each
// pop-up's button, taps what the cut-out shows, waits for the rest, and at the match result goes
// back home. Shared by the end-to-end runs and orvane-screens-tutorial.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "tests/match/scene/match_harness.hpp"

namespace tutorial_scene_testing {

// The overlay's object and the pop-up's button, from the screen's root.
inline constexpr const char* OverlayPath = "TutorialOverlayManager";
inline constexpr const char* PopupButtonPath = "TutorialOverlayManager/Popups/TutorialPopupPanel/ButtonArea";
inline constexpr const char* PopupTitlePath = "TutorialOverlayManager/Popups/TutorialPopupPanel/Title";
inline constexpr const char* BackToHomeButton = "Dialogs/MatchResultPanel/BackgroundImage/BackToHomeButton";
inline constexpr const char* MatchResultText = "Dialogs/MatchResultPanel/BackgroundImage/ResultText";

struct PlayResult {
  bool ReachedHome = false;
  std::string MatchResult;                   // the match result's text when the player went home
  std::string Failure;                       // why the run stopped early
  std::vector<std::string> Stages;           // "tutorial/stage name", in the order they started
  std::vector<std::string> Titles;           // the pop-up titles shown, in order
  std::vector<std::string> Overflows;        // visible texts of the overlay that left their boxes
  std::vector<std::string> OtherOverflows;   // the same for the rest of the screen
  bool SwallowedTapOutsideCutOut = false;    // a tap beside the first cut-out did not get through
  // Stages whose element to tap was not the one the cut-out showed ("stage: why").
  std::vector<std::string> CutOutMismatches;
  // For each stage whose arrow pointed at a spell cell: the id of the spell shown in that cell.
  std::map<std::string, std::string> ArrowSpells;
};

// Called when a stage is ready for the player (tutorial number, stage name), before acting.
using StageHook = std::function<void(int tutorial, const std::string& stage)>;

// Runs frames of 1/60 s until the animations that come to an end have ended: the command queue is
// idle and the number of playing tweens has not changed for a second and a half (what still plays
// then loops for ever: arrows, highlights). A screenshot taken next shows the stage at rest, not a
// card in mid-turn. Gives up after maxSeconds of virtual time; returns whether it settled.
bool SettleAnimations(match_scene_testing::MatchHarness& harness, double maxSeconds = 20);

// Opens "TutorialScene" in the harness's app (with the stand-in home) and plays it to the end.
PlayResult PlayTutorial(match_scene_testing::MatchHarness& harness, const StageHook& onReady = {});

}  // namespace tutorial_scene_testing
