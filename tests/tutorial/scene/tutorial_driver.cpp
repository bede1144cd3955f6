// The tutorial's player.
#include "tests/tutorial/scene/tutorial_driver.hpp"

#include <algorithm>

#include "match/spells/inventory/views/spell_inventory_cell.hpp"
#include "platform/overlay/overlay.hpp"
#include "platform/tween/tween.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"
#include "shell/common/command_queue.hpp"
#include "tutorial/scene/tutorial_scene.hpp"

namespace tutorial_scene_testing {

namespace {

namespace Scene = Orvane::Scripts::Match::Tutorial::Scene;

// Plays the tutorial as a person would, tapping whatever the active stage asks for until the home
// screen appears. PlayTutorial loads the scene, then repeats one cycle: run frames until something
// can be tapped, note what the screen shows, call the hook, tap. QueueIdle keeps it from acting
// while queued commands still play, and the pair of acted tutorial and stage keeps it from tapping
// twice in one stage. Findings gather in a PlayResult, whose Failure is set when the run stops
// early. SettleAnimations is separate, for callers that want a still picture.
bool QueueIdle() {
  const ::Common::CommandQueue& queue = ::Common::CommandQueue::Instance();
  return !queue.IsPlaying() && queue.WaitingCount() == 0;
}

// The path of a node for the automation (its path from the screen's root).
std::string PathOf(const ui::Node& node) {
  const std::string path = node.GetPath();
  // Only the first segment is dropped: "TutorialScene/Board/Draw" becomes "Board/Draw".
  const auto slash = path.find('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

// Waits for the number of playing tweens to hold still, not to reach zero, so a tween that loops
// for ever does not block it. Returns false if that has not happened within maxSeconds of virtual
// time.
bool SettleAnimations(match_scene_testing::MatchHarness& harness, double maxSeconds) {
  constexpr double kFrame = 1.0 / 60;
  constexpr double kSteady = 1.5;
  const tween::Engine& engine = tween::Engine::Default();
  std::size_t playing = engine.PlayingCount();
  double steady = 0;
  for (double ran = 0; ran < maxSeconds; ran += kFrame) {
    harness.App().Frame(kFrame);
    const std::size_t now = engine.PlayingCount();
    // A changed count or a busy queue starts the wait again; at 60 frames a second, 1.5 seconds
    // means about 90 quiet frames in a row.
    steady = (now == playing && QueueIdle()) ? steady + kFrame : 0;
    playing = now;
    if (steady >= kSteady) return true;
  }
  return false;
}

PlayResult PlayTutorial(match_scene_testing::MatchHarness& harness, const StageHook& onReady) {
  PlayResult result;
  ui::Stage& stage = harness.App().GetStage();
  Scene::RegisterTutorialScene(stage);
  stage.LoadScreen(Scene::TutorialSceneName);
  ui::Node* overlayNode = stage.GetScreenRoot().Find(OverlayPath);
  overlay::OverlayManager* overlay = overlayNode ? overlayNode->GetComponent<overlay::OverlayManager>() : nullptr;
  if (!overlay) {
    result.Failure = "no overlay manager in the tutorial screen";
    return result;
  }
  // The stage the player has dealt with: (tutorial, stage index) and whether it was acted on.
  int actedTutorial = -2, actedStage = -2;
  bool triedOutside = false;
  // Added before the first frame runs, so a stage that starts in that frame is recorded as well.
  overlay->OnStageStarted().Add([&](int t, int s) {
    result.Stages.push_back(std::to_string(t) + "/" + overlay->GetSettings().Tutorials[t].Stages[s].Name);
  });
  harness.App().Frame(0);

  auto home = [&] { return harness.ScreenName() == "HomeScene"; };
  // What the player can do now, or nothing ("" while waiting).
  auto nextAction = [&]() -> std::string {
    if (home() || !QueueIdle()) return "";
    const overlay::StageSettings* active = overlay->GetActiveStage();
    // With no stage active, the only thing left to tap is the button back to the home screen.
    if (!active) return harness.Tappable(BackToHomeButton) ? BackToHomeButton : "";
    // This stage has had its tap; wait for the overlay to move on.
    if (overlay->GetActiveTutorial() == actedTutorial && overlay->GetActiveStageIndex() == actedStage) return "";
    if (active->Advance == overlay::AdvanceKind::Button)
      return harness.Tappable(PopupButtonPath) ? PopupButtonPath : "";
    // Other stages are passed by tapping what the first arrow points at. Without an arrow or a
    // target there is nothing to do but wait.
    const auto arrows = overlay->GetActiveArrows();
    if (arrows.empty() || !arrows[0]->GetTarget()) return "";
    const std::string target = PathOf(*arrows[0]->GetTarget());
    return harness.Tappable(target) ? target : "";
  };

  match_scene_testing::MatchHarness::RunOptions options;
  options.MaxVirtualSeconds = 90;
  options.MaxRealSeconds = 60;
  options.AdvanceWhenIdle = true;
  for (int steps = 0; steps < 400; ++steps) {
    std::string action;
    // The condition also stores the tap in action, so on success it holds the path to use, unless
    // the home screen ended the wait first.
    if (!harness.RunUntil([&] { return home() || !(action = nextAction()).empty(); }, options)) {
      const overlay::StageSettings* active = overlay->GetActiveStage();
      result.Failure = harness.LastFailure() + " at stage " +
                       (active ? std::to_string(overlay->GetActiveTutorial()) + "/" + active->Name : "(none)");
      return result;
    }
    if (home()) {
      result.ReachedHome = true;
      return result;
    }
    // A short settle so fades and slides that play beside the queue have ended.
    harness.App().Frame(0.4);
    harness.App().Frame(0);
    for (const std::string& text : harness.OverflowingTexts()) {
      // Sorted by whether the text lies under the overlay's path, and listed once however many
      // stages show it.
      auto& list = text.find(OverlayPath) != std::string::npos ? result.Overflows : result.OtherOverflows;
      if (std::find(list.begin(), list.end(), text) == list.end()) list.push_back(text);
    }
    if (const overlay::StageSettings* active = overlay->GetActiveStage()) {
      if (!active->Popups.empty()) result.Titles.push_back(harness.TextOf(PopupTitlePath));
      // Called before the tap, so the hook sees the stage still waiting for the player. It may run
      // frames of its own, hence the fresh reads of tutorial and stage below.
      if (onReady) onReady(overlay->GetActiveTutorial(), active->Name);
      actedTutorial = overlay->GetActiveTutorial();
      actedStage = overlay->GetActiveStageIndex();
      const auto arrows = overlay->GetActiveArrows();
      // Whatever the player taps in a stage with an arrow is what the cut-out leaves visible.
      if (!arrows.empty() && action != PopupButtonPath) {
        const overlay::DimLayer* dim = overlay->GetDimLayer();
        if (!dim || !dim->IsShown() || !dim->IsCutOutShown())
          result.CutOutMismatches.push_back(active->Name + ": no cut-out shown");
        else if (dim->GetCutOutTarget() != arrows[0]->GetTarget())
          result.CutOutMismatches.push_back(active->Name + ": the cut-out shows another element");
      }
      if (!arrows.empty() && arrows[0]->GetTarget()) {
        using Cell = Orvane::Scripts::Match::Spells::Inventory::Views::SpellInventoryCell;
        if (auto* cell = arrows[0]->GetTarget()->GetComponent<Cell>(); cell && cell->SpellIcon) {
          const auto& view = cell->SpellIcon->GetViewEntity();
          // Records which spell the arrow pointed at in this stage; a cell without a view entity
          // is noted as empty.
          result.ArrowSpells[active->Name] = view ? view->Id : "(empty cell)";
        }
      }
      // Once, beside the first cut-out: the dimming layer must swallow that tap.
      if (!triedOutside && !arrows.empty() && arrows[0]->GetTarget()) {
        triedOutside = true;
        const ui::Rect hole = arrows[0]->GetTarget()->GetWorldBounds();
        // Centred under the cut-out and 260 below its edge: a hole at x 100 with width 300 is
        // tapped at x 250.
        const ui::Vec2 beside{hole.x + hole.w * 0.5f, hole.YMax() + 260};
        const auto tap = harness.Automation().TapAt(beside);
        // The tap counts as swallowed if it lands on something inside the overlay and the stage
        // has not moved on.
        result.SwallowedTapOutsideCutOut =
            tap.hit && overlayNode->IsAncestorOf(*tap.hit) && overlay->GetActiveStageIndex() == actedStage;
      }
    } else {
      // Forgets the last stage, so that the next one to start is never taken for one already
      // tapped.
      actedTutorial = actedStage = -2;
      // Read before the tap, which leaves this screen and its result text.
      if (action == BackToHomeButton) result.MatchResult = harness.TextOf(MatchResultText);
    }
    if (!harness.Tap(action)) {
      result.Failure = "the tap on '" + action + "' did not reach it";
      return result;
    }
  }
  // Stops a run that keeps finding something to tap but never reaches the home screen.
  result.Failure = "too many steps";
  return result;
}

}  // namespace tutorial_scene_testing
