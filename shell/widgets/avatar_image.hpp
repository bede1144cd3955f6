// A player's avatar picture, "Sprites/Avatars/<name>".
#pragma once

#include <string>

#include "platform/ui/image.hpp"

namespace Orvane::Scripts::Common {

class AvatarImage : public ui::Component {
 public:
  static constexpr const char* imgFilePath = "Sprites/Avatars/";
  // The names of the avatars the game offers.
  static constexpr const char* AvatarNames[] = {"0", "1", "2", "3"};

  ui::Ref<ui::Image> Image;

  // Builds an avatar image of the given size under parent.
  static AvatarImage& Create(ui::Node& parent, const std::string& name, ui::Vec2 size = {200, 200});

  // Shows the picture "Sprites/Avatars/" + avatarImageName (nothing when there is none).
  void SetAvatarImage(const std::string& avatarImageName);
};

}  // namespace Orvane::Scripts::Common
