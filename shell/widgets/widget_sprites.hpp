// Resource paths of the pictures the common widgets use.
#pragma once

namespace Orvane::Scripts::Common::WidgetSprites {

// Number cards (the card views of the match use the same pictures).
inline constexpr const char* CardFolder = "Sprites/Match/Numbers/Cards/";
inline constexpr const char* CardFront = "Sprites/Match/Numbers/Cards/front";
inline constexpr const char* CardBack = "Sprites/Match/Numbers/Cards/back";
inline constexpr const char* CardStrokeBase = "Sprites/Match/Numbers/Cards/stroke-base";
inline constexpr const char* CardStrokeRainbow = "Sprites/Match/Numbers/Cards/stroke-rainbow";
inline constexpr const char* CardCircle = "Sprites/Match/Numbers/Cards/circle";
inline constexpr const char* CardGlow = "Sprites/Match/Numbers/Cards/glow";

// The logo's card and the title wordmark's backdrop.
inline constexpr const char* LogoCard = "Sprites/Common/logo-card";

// Icons used as inline sprites of labels.
inline constexpr const char* SpeakerOn = "Sprites/Common/Icons/speaker-on";
inline constexpr const char* SpeakerOff = "Sprites/Common/Icons/speaker-off";
inline constexpr const char* Mana = "Sprites/Common/Icons/mana";

// Background of a spell icon.
inline constexpr const char* SpellFrame = "Sprites/Match/Spells/Frame/frame";

}  // namespace Orvane::Scripts::Common::WidgetSprites
