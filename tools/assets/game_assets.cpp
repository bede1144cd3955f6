// The built asset folder and pointing the resource root at it.
#include "tools/assets/game_assets.hpp"

#include <cstdlib>

#include "platform/ui/resources.hpp"

namespace orvane_assets {

std::filesystem::path BuiltAssetsDir() { return ORVANE_BUILT_ASSETS_DIR; }

std::filesystem::path UseBuiltAssets() {
  if (const char* env = std::getenv("ORVANE_ASSETS_DIR"); env && *env) return ui::Resources::Root();
  ui::Resources::SetRoot(BuiltAssetsDir());
  return BuiltAssetsDir();
}

}  // namespace orvane_assets
