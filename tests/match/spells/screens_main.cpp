// orvane-screens-spells: writes the README's screenshots of the spell features (540 x 960),
// headless on virtual time:
//   spells-inventory.png  the open inventory at level 2: levels 3 and 4 locked (the level-3
//                         button offered), levels 1 and 2 unlocked, one spell already used;
//   spells-cast-panel.png the cast panel of a level-4 spell ("Required Level 4");
//   spells-cut-in.png     the opponent's cut-in halfway through.
//   orvane-screens-spells --out DIR [--lang ja]   (spell texts and benefits in that language)
#include <cstdio>
#include <filesystem>
#include <string>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/app.hpp"
#include "platform/ui/device.hpp"
#include "platform/ui/preferences.hpp"
#include "shell/common/command_queue.hpp"
#include "shell/localization/localization.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/sound/user_preferences.hpp"
#include "tests/match/spells/spells_scene.hpp"
#include "tools/assets/game_assets.hpp"

namespace {

// Steps the app through virtual time in frames of 1/60 s. The 1e-9 of slack keeps the rounding
// error that builds up in t from adding a frame: 0.5 s runs 30 frames and 1.1 s runs 66.
void RunFor(ui::App& app, double seconds) {
  for (double t = 0; t < seconds - 1e-9; t += 1.0 / 60) app.Frame(1.0 / 60);
}

// Draws the present state with a frame of 0 s, so taking a picture does not move any animation on.
// A failed save is printed and returned rather than ending the run.
bool Save(ui::App& app, const std::filesystem::path& dir, const std::string& name) {
  const std::string path = (dir / name).string();
  app.Invalidate();
  app.Frame(0);
  const bool ok = app.Screenshot(path);
  std::printf("%s %s\n", ok ? "saved" : "failed to save", path.c_str());
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  std::filesystem::path out = "docs/screens";
  std::string language = "en";
  // The bound i + 1 < argc keeps argv[i + 1] a real argument, so an option given last without a
  // value is ignored. When an option is repeated, the last one wins.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--out") out = argv[i + 1];
    if (std::string(argv[i]) == "--lang") language = argv[i + 1];
  }
  std::filesystem::create_directories(out);
  rx::MainLoop::Current();
  orvane_assets::UseBuiltAssets();
  ui::Device::OverrideSystemLanguage(language);
  // A preferences file of this run's own, set before the app is built and removed at the end, so
  // the pictures don't depend on settings kept by earlier runs.
  const auto prefs = std::filesystem::temp_directory_path() / "orvane-screens-spells-prefs.json";
  ui::Preferences::SetDevicePath(prefs);

  ui::AppOptions options;
  options.headless = true;
  options.width = 540;
  options.height = 960;
  options.audio = false;
  ui::App app(options);
  spells_testing::LoadSpellMasters(language);
  spells_testing::SpellsScene scene;
  app.GetStage().RegisterScreen("Match", [&scene](ui::Node& root) { scene.Build(root); });
  // Building the screen fills scene.Manager, scene.Inventory and scene.CutIn; StartGame and the
  // clicks below dereference them, so they must come after.
  app.GetStage().LoadScreen("Match");
  app.Frame(0);

  // Each Save stands left of the &&, so a failed picture does not keep the later ones from being
  // tried.
  bool ok = true;
  spells_testing::MatchState state;
  state.Level = 2;
  state.Mana = 32;
  // 32 mana covers the 30 asked for, so the step from level 2 to 3 can be paid for and its button
  // is offered.
  state.LevelUpMana = 30;
  state.UsedSpells = {"ReplicateLow"};
  scene.StartGame(state);
  app.Frame(0);
  Orvane::Scripts::Common::MessageBroker::Default().Publish(
      Orvane::Scripts::Match::Spells::Inventory::ToggleSpellsInventoty{});
  RunFor(app, 0.5);
  ok = Save(app, out, "spells-inventory.png") && ok;

  auto& root = *scene.Inventory->RootPanel;
  for (auto* cell : root.SpellListPanel->AllCells()) {
    // A cell may have no spell assigned, so its entity is checked for null before its Id is read.
    if (cell->GetViewEntity() && cell->GetViewEntity()->Id == "PerfectDraw") cell->BackgroundButton->Click();
  }
  RunFor(app, 0.5);
  ok = Save(app, out, "spells-cast-panel.png") && ok;
  // The cast panel is cancelled, and given half a second to go, before the level-up panel is
  // opened for the next picture.
  root.SpellCastPanel->CancelButton->Button->Click();
  RunFor(app, 0.5);
  root.SpellListPanel->GroupOfLevel(3)->ShowLevelUpPanelButton->Click();
  RunFor(app, 0.5);
  ok = Save(app, out, "spells-level-up.png") && ok;
  root.LevelUpPanel->CancelButton->Button->Click();
  Orvane::Scripts::Common::MessageBroker::Default().Publish(
      Orvane::Scripts::Match::Spells::Inventory::ToggleSpellsInventoty{});
  RunFor(app, 0.5);

  state.LastActor = "op";
  // With LastSpell set, MatchJson writes a "Spell" action in place of the default "Draw"; pushing
  // that snapshot is what starts the opponent's cut-in.
  state.LastSpell = "ChangeTheGoal";
  scene.Manager->Push(spells_testing::MatchJson(state));
  RunFor(app, 1.1);
  ok = Save(app, out, "spells-cut-in.png") && ok;

  std::filesystem::remove(prefs);
  return ok ? 0 : 1;
}
