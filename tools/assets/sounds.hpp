// The game's music and sound effects, each synthesized from notes and noise.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "tools/assets/synth.hpp"

namespace orvane_assets {

struct SoundClip {
  std::string path;  // resource path without the extension ("Sounds/Effects/Match/draw")
  std::function<Buffer()> make;
};

// Every clip the sound manager plays: two music loops, the effects and the drum roll.
std::vector<SoundClip> GameSounds();

}  // namespace orvane_assets
