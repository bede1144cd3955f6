// Where the game finds its built asset folder: the build tree's "assets", which holds the
// rasterized pictures, the synthesized sounds and copies of the text tables.
#pragma once

#include <filesystem>

namespace orvane_assets {

// The build tree's asset folder (made by the orvane_assets target).
std::filesystem::path BuiltAssetsDir();
// Points the UI toolkit's resource root at the built asset folder, unless $ORVANE_ASSETS_DIR
// names another one. Returns the root in use.
std::filesystem::path UseBuiltAssets();

}  // namespace orvane_assets
