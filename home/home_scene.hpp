// The home screen ("HomeScene"), assembled in one place: background, header, the paged pages
// (solo play, the online lobby), the tab bar, the overlays, and the controllers.
#pragma once

#include <functional>

#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Home {

inline constexpr const char* HomeSceneName = "HomeScene";

// The pages in order: their tab toggles and page nodes are named "<Name>Tab" and "<Name>Page".
inline constexpr const char* SoloPageName = "Solo";
inline constexpr const char* OnlinePageName = "Online";

// Fills the online page (the lobby); page fills the page's area, overlay lies above the whole
// screen. Until one is set the page shows a short description only.
using PageBuilder = std::function<void(ui::Node& page, ui::Node& overlay)>;
void SetOnlinePageBuilder(PageBuilder builder);

// Builds the home screen under root (a ui::Stage screen builder).
void BuildHomeScene(ui::Node& root);

}  // namespace Orvane::Scripts::Home
