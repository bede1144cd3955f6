// A player's avatar picture, "Sprites/Avatars/<name>", with a coloured ring around it (its
// outline) in the colour of the side it shows: the player's blue, the opponent's red.
#pragma once

#include <string>

#include "platform/ui/image.hpp"

namespace Orvane::Scripts::Common {

// A ring drawn along the edge of a round picture. Its effect colour carries the alpha, so a
// fully transparent colour hides the ring while keeping its hue.
class Outline : public ui::Component {
 public:
  // The image that draws the ring (a sprite-less circle with no fill and an outline).
  ui::Ref<ui::Image> Ring;
  // Width of the ring in design units.
  float EffectDistance = 8;

  // Builds the ring over the whole of parent's rectangle, on top of what parent draws.
  static Outline& Create(ui::Node& parent, tween::Color color, float width = 8);

  tween::Color GetEffectColor() const { return _effectColor; }
  void SetEffectColor(tween::Color color);
  // The alpha of the effect colour (1 opaque, 0 fully transparent).
  void SetEffectAlpha(float alpha);

 protected:
  void OnTransformChanged() override { Apply(); }

 private:
  void Apply();
  tween::Color _effectColor{0, 0, 0, 1};
};

class AvatarImage : public ui::Component {
 public:
  static constexpr const char* imgFilePath = "Sprites/Avatars/";
  // The names of the avatars the game offers.
  static constexpr const char* AvatarNames[] = {"0", "1", "2", "3"};

  ui::Ref<ui::Image> Image;
  // The ring around the picture (absent on an avatar built without one).
  ui::Ref<::Orvane::Scripts::Common::Outline> Outline;
  // The name of the picture this avatar stands for ("0" to "3"); SetAvatarImage sets it too.
  std::string ImageName;

  // Builds an avatar image of the given size under parent, with an outline that stays fully
  // transparent until a colour is given.
  static AvatarImage& Create(ui::Node& parent, const std::string& name, ui::Vec2 size = {200, 200});

  // Shows the picture "Sprites/Avatars/" + avatarImageName (nothing when there is none) and
  // remembers the name in ImageName.
  void SetAvatarImage(const std::string& avatarImageName);
  // The outline's effect colour (nothing without an outline).
  void SetOutlineColor(tween::Color color);
  // The outline's alpha, keeping its colour: 0 makes it fully transparent.
  void SetOutlineAlpha(float alpha);
};

}  // namespace Orvane::Scripts::Common
