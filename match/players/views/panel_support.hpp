// Small helpers shared by the players area's panels: guarded sound effects and text lookups.
#pragma once

#include <string>

#include "shell/sound/sound_manager.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Plays a sound effect when a sound manager exists (screens and tests without one stay silent).
inline void PlaySE(Scripts::Common::SEType type) {
  if (auto* sound = Scripts::Common::SoundManager::Instance()) sound->PlaySE(type);
}

// The localized text of key; a key missing from the table is logged and gives an empty text, so
// a speech bubble never stops an animation.
std::string LocalizedText(const std::string& key);

// "{0}", "{1}", ... of format replaced by the arguments, in order.
std::string FormatText(std::string format, std::initializer_list<std::string> arguments);

}  // namespace Orvane::Scripts::Match::Players::Views
