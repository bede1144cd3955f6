// The stand-in match and tutorial screens.
#include "app/orvane/stand_in_scenes.hpp"

#include <spdlog/spdlog.h>

#include <memory>
#include <string>

#include "backend/models/home_model.hpp"
#include "backend/models/user_model.hpp"
#include "platform/net/errors.hpp"
#include "platform/rx/main_loop.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"
#include "platform/ui/text.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::App {

namespace {

using Scripts::Common::ButtonPanel;
using Scripts::Common::GlobalVariables;

// Reloads the home data, then goes home on the main thread (also when the reload fails: the
// home screen shows the data it had).
void GoHome() {
  Scripts::Home::Model().GetHome().Subscribe(
      [](const Scripts::Home::Entities::HomeEntity& home) {
        // Store the new entity before posting the screen change, so that the home screen is built
        // from fresh data. The callback only receives a reference, hence the copy into a
        // shared_ptr that outlives it.
        GlobalVariables::SetHomeEntity(std::make_shared<const Scripts::Home::Entities::HomeEntity>(home));
        // The stage is looked up when the posted task runs, not when it is posted; if there is no
        // current stage by then, the task does nothing.
        rx::MainLoop::Current().Post([] {
          if (ui::Stage* stage = ui::Stage::Current()) stage->LoadScreen("HomeScene");
        });
      },
      [](std::exception_ptr error) {
        // The stored home entity is left untouched here; only the error is logged before leaving.
        spdlog::error("stand-in: reloading the home data failed: {}", net::ErrorText(error));
        rx::MainLoop::Current().Post([] {
          if (ui::Stage* stage = ui::Stage::Current()) stage->LoadScreen("HomeScene");
        });
      });
}

ButtonPanel& Screen(ui::Node& root, const std::string& title, const std::string& button) {
  ui::Node& background = root.AddChild("Background");
  background.Stretch();
  background.AddComponent<ui::Image>(tween::Color{0.1f, 0.12f, 0.3f, 1}).SetSpritePath("Sprites/Backgrounds/match");
  ui::Node& titleNode = root.AddChild("Title");
  titleNode.Stretch(80, 900, 80, 500);
  auto& text = titleNode.AddComponent<ui::Text>(title, 56);
  text.SetColor(tween::Color{1, 1, 1, 1});
  text.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  auto& go = ButtonPanel::Create(root, button, {560, 150}, ButtonPanel::ColorTypes::Green, button,
                                 ButtonPanel::RoundTypes::Both, 52);
  go.GetNode().SetAnchoredPosition({0, -300});
  return go;
}

}  // namespace

void BuildStandInMatchScene(ui::Node& root) {
  // The match info can be empty, so it is tested before use: a path "m1" gives the title "Match
  // m1", and no info gives "Match ?".
  const auto info = GlobalVariables::MatchInfo();
  ButtonPanel& button = Screen(root, "Match " + (info ? info->MatchPath : std::string("?")), "BackHome");
  button.Button->OnClick().Add([] { GoHome(); });
}

void BuildStandInTutorialScene(ui::Node& root) {
  ButtonPanel& button = Screen(root, "Tutorial", "CompleteTutorial");
  button.Button->OnClick().Add([] {
    Scripts::User::UserModel().CompleteTutorial().Subscribe(
        [](const Scripts::User::UserEntity&) { GoHome(); },
        [](std::exception_ptr error) { spdlog::error("stand-in: completing the tutorial failed: {}", net::ErrorText(error)); });
  });
}

}  // namespace Orvane::App
