// The home screen's online page: the lobby's panels, its busy and alert overlays and its
// controller, built by name in one place.
#pragma once

#include "home/online/online_match_controller.hpp"

namespace Orvane::Scripts::Home::Online {

// Builds the lobby on the online page (page: the page's area; overlay: above the whole screen).
OnlineMatchController& BuildOnlinePage(ui::Node& page, ui::Node& overlay);
// Makes the home screen build its online page with BuildOnlinePage.
void UseOnlineLobby();

}  // namespace Orvane::Scripts::Home::Online
