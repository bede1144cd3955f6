// Sound effects of the card area; silent when the screen has no sound manager (tests).
#pragma once

#include "shell/sound/sound_manager.hpp"

namespace Orvane::Scripts::Match::NumberCard::Views {

using SEType = ::Orvane::Scripts::Common::SEType;

inline void PlaySE(SEType type) {
  if (auto* sound = ::Orvane::Scripts::Common::SoundManager::Instance()) sound->PlaySE(type);
}

}  // namespace Orvane::Scripts::Match::NumberCard::Views
