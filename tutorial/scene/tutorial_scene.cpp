// The tutorial screen, assembled in one place (drawing order, later on top):
//
//   the match screen            built around the tutorial manager (screen object "MatchManager")
//   TutorialOverlayManager      the stages' overlay: the dimming layer (TutorialOverlay), the
//                               arrows and the pop-ups; just below the screen's transition, so
//                               the loading panel, the alert and the exit fade cover it
//
// The overlay begins with tutorial 0 when the screen starts; the manager starts tutorials 1 and 2
// at the start of games 2 and 3. Stage events and entry points are bound by name.
#include "tutorial/scene/tutorial_scene.hpp"

#include <spdlog/spdlog.h>

#include <memory>

#include "match/master/view_entity_factory.hpp"
#include "match/transition/transition_controller.hpp"
#include "match/scene/match_scene.hpp"
#include "match/spells/inventory/views/spell_list_panel.hpp"
#include "platform/ui/resources.hpp"
#include "tutorial/manager/tutorial_manager.hpp"
#include "tutorial/views/tutorial_views.hpp"

namespace Orvane::Scripts::Match::Tutorial::Scene {

namespace {

// Without readable stages nothing would start the tutorial's match: once the screen's transition
// has started, the alert says so and offers the way home instead of a screen with no way on.
class MissingStagesAlert : public ui::Component {
 public:
  std::string Problem;

 protected:
  void Start() override {
    auto* transition = GetStage().GetScreenRoot().GetComponentInChildren<TransitionController>(true);
    Scripts::Common::AlertPanel* alert = transition ? transition->AlertPanel.Get() : nullptr;
    if (!alert) {
      spdlog::error("TutorialScene: no alert to show: {}", Problem);
      return;
    }
    ui::Ref<TransitionController> controller = transition;
    alert->SetMessageAndActions(std::nullopt, "The tutorial can't be shown.",
                                Scripts::Common::AlertAction(
                                    "Back to Home",
                                    [controller] {
                                      if (TransitionController* c = controller.Get()) {
                                        if (auto* t = c->GetNode().GetComponent<Scripts::Common::SceneTransition>())
                                          t->SceneName = "HomeScene";
                                        c->Transition();
                                      }
                                    },
                                    Scripts::Common::ButtonPanel::ColorTypes::Red),
                                std::nullopt);
    alert->Show();
  }
};

}  // namespace

overlay::OverlaySettings LoadStages() {
  const std::optional<std::string> text = ui::Resources::LoadText(StagesResource);
  if (!text)
    throw overlay::SettingsError("overlay settings: the resource '" + std::string(StagesResource) + "' is missing under '" +
                                 ui::Resources::Root().string() + "'");
  overlay::OverlaySettings settings = overlay::ReadSettings(*text);
  overlay::CheckEntryPoints(settings, TutorialManager::EntryPointNames());
  return settings;
}

void BuildTutorialScene(ui::Node& root) {
  // The overlay first, so the manager finds it by name when it is created.
  ui::Node& overlayNode = root.AddChild(TutorialManager::OverlayManagerName);
  overlayNode.Stretch();
  auto& overlayManager = overlayNode.AddComponent<overlay::OverlayManager>();
  std::optional<std::string> problem;
  try {
    overlayManager.SetSettings(LoadStages());
  } catch (const overlay::SettingsError& e) {
    spdlog::error("TutorialScene: {}", e.what());
    problem = e.what();
  }
  overlayManager.SetBeginWith(0);
  overlayManager.SetPopupFactory([](ui::Node& parent) -> overlay::PopupModule& {
    return Views::TutorialPopupPanel::Create(parent);
  });
  overlayManager.SetArrowFactory([](ui::Node& parent) -> overlay::ArrowModule& {
    return Views::TutorialArrow::Create(parent);
  });
  Views::TutorialOverlay& dim = Views::TutorialOverlay::Create(overlayNode);
  overlayManager.SetDimLayer(&dim);

  auto manager = std::make_shared<TutorialManager>(root);
  manager->TutorialOverlay = dim;
  manager->SetScreenName(TutorialSceneName);
  manager->BindOverlay();

  // The spell inventory reads the shared catalogue; a tutorial entered before any initial load
  // (a first start without the backend's master data) fills it from the tutorial's own spells.
  auto& shared = Spells::ViewEntityFactory::Instance();
  if (shared.GetAllViewEntities().empty())
    shared.InitializeMasterData(manager->SpellViewEntityFactory().MasterEntities());

  Match::Scene::BuildMatchScene(root, manager);

  manager->SpellListPanel = root.GetComponentInChildren<Spells::Inventory::Views::SpellListPanel>(true);
  if (!manager->SpellListPanel) spdlog::error("TutorialScene: the match screen has no spell list");

  // Above the match, below the transition's panels.
  // Created after the transition controller, so it starts after the alert has been hidden.
  if (problem) overlayNode.AddComponent<MissingStagesAlert>().Problem = *problem;

  overlayNode.SetAsLastSibling();
  if (ui::Node* transition = root.Find("Transition")) transition->SetAsLastSibling();
}

void RegisterTutorialScene(ui::Stage& stage) {
  stage.RegisterScreen(TutorialSceneName, [](ui::Node& root) { BuildTutorialScene(root); });
}

}  // namespace Orvane::Scripts::Match::Tutorial::Scene
