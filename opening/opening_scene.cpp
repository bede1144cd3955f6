// The opening screen's objects by name.
#include "opening/opening_scene.hpp"

#include "opening/opening_controller.hpp"
#include "platform/ui/animator.hpp"
#include "platform/ui/image.hpp"
#include "shell/screen/scene_transition.hpp"

namespace Orvane::Scripts::Opening {

void BuildOpeningScene(ui::Node& root) {
  ui::Node& background = root.AddChild("Background");
  background.Stretch();
  background.AddComponent<ui::Image>(tween::Color{0.09f, 0.12f, 0.33f, 1}).SetSpritePath("Sprites/Backgrounds/opening");

  auto& panel = Views::OpeningRootPanel::Create(root);
  auto& loading = Scripts::Common::LoadingPanel::Create(root);
  // The overlay starts inactive so that it does not show before the first status text arrives from
  // the view model.
  loading.GetNode().SetActive(false);
  auto& alert = Scripts::Common::AlertPanel::Create(root);

  ui::Node& controllerNode = root.AddChild("OpeningController");
  controllerNode.Stretch();
  auto& fade = controllerNode.AddComponent<ui::Animator>();
  auto& transition = controllerNode.AddComponent<Scripts::Common::SceneTransition>();
  // The transition uses the animator added to the same node just above.
  transition.TransitionAnim = fade;
  auto& controller = controllerNode.AddComponent<OpeningController>();
  // The three references must be set before the controller's Start() runs: Bind() dereferences the
  // root panel to reach its start button, and later callbacks go through the other two.
  controller.OpeningRootPanel = panel;
  controller.LoadingPanel = loading;
  controller.AlertPanel = alert;
}

}  // namespace Orvane::Scripts::Opening
