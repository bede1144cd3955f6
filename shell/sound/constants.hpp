// Shared constants of the game's sound: the default volumes of music and sound effects.
#pragma once

namespace Orvane::Scripts::Common {

struct Constants {
  static constexpr float BGMDefaultVolume = 0.3f;
  static constexpr float SoundEffectDefaultVolume = 0.7f;
};

}  // namespace Orvane::Scripts::Common
