// The online page's objects by name.
#include "home/online/online_page.hpp"

#include "home/home_scene.hpp"

namespace Orvane::Scripts::Home::Online {

// Creates the lobby's panels, puts the loading and alert overlays on a stretched node above the
// screen, and hands all three to a new controller. UseOnlineLobby registers this as the home
// screen's online page builder.
OnlineMatchController& BuildOnlinePage(ui::Node& page, ui::Node& overlay) {
  auto& panel = Views::OnlineMatchPanel::Create(page, overlay);
  ui::Node& lobbyOverlay = overlay.AddChild("OnlineOverlay");
  lobbyOverlay.Stretch();
  auto& loading = Scripts::Common::LoadingPanel::Create(lobbyOverlay, "LoadingPanel");
  loading.GetNode().SetActive(false);
  auto& alert = Scripts::Common::AlertPanel::Create(lobbyOverlay, "AlertPanel");
  ui::Node& node = page.AddChild("OnlineMatchController");
  auto& controller = node.AddComponent<OnlineMatchController>();
  // The controller's Start dereferences these references, so they are set here, before it runs.
  controller.OnlineMatchPanel = panel;
  controller.LoadingPanel = loading;
  controller.AlertPanel = alert;
  return controller;
}

void UseOnlineLobby() {
  SetOnlinePageBuilder([](ui::Node& page, ui::Node& overlay) { BuildOnlinePage(page, overlay); });
}

}  // namespace Orvane::Scripts::Home::Online
