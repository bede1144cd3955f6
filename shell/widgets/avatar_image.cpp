// The avatar picture.
#include "shell/widgets/avatar_image.hpp"

namespace Orvane::Scripts::Common {

AvatarImage& AvatarImage::Create(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  auto& image = node.AddComponent<ui::Image>();
  image.SetPreserveAspect(true);
  auto& avatar = node.AddComponent<AvatarImage>();
  avatar.Image = image;
  return avatar;
}

void AvatarImage::SetAvatarImage(const std::string& avatarImageName) {
  if (ui::Image* image = Image.Get()) image->SetSpritePath(std::string(imgFilePath) + avatarImageName);
}

}  // namespace Orvane::Scripts::Common
