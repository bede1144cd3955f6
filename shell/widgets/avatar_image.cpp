// The avatar picture and its outline ring.
#include "shell/widgets/avatar_image.hpp"

#include <algorithm>

namespace Orvane::Scripts::Common {

// Shows an avatar picture with a ring around it. The ring is a second image on a child node with a
// transparent fill, so only its outline is seen. Colour, alpha and transform changes all end in
// Apply, which works out the radius from the current size; AvatarImage passes its outline calls on
// through a reference.
Outline& Outline::Create(ui::Node& parent, tween::Color color, float width) {
  ui::Node& node = parent.AddChild("Outline");
  node.Stretch();
  auto& ring = node.AddComponent<ui::Image>(tween::Color{1, 1, 1, 0});
  ring.SetRaycastTarget(false);
  auto& outline = node.AddComponent<Outline>();
  outline.Ring = ring;
  outline.EffectDistance = width;
  // Comes last because it runs Apply, which reads the Ring and EffectDistance set above.
  outline.SetEffectColor(color);
  return outline;
}

void Outline::SetEffectColor(tween::Color color) {
  _effectColor = color;
  Apply();
}

void Outline::SetEffectAlpha(float alpha) {
  _effectColor.a = std::clamp(alpha, 0.0f, 1.0f);
  Apply();
}

void Outline::Apply() {
  ui::Image* ring = Ring.Get();
  if (!ring || !IsAttached()) return;
  // A circle: corner radii of half the shorter side, so the ring follows a round picture.
  const ui::Vec2 size = ring->GetNode().GetSize();
  // A ring of 200 by 160 units gets r = 80.
  const float r = std::min(size.x, size.y) * 0.5f;
  ring->SetCornerRadii({r, r, r, r});
  ring->SetOutline(EffectDistance, _effectColor);
}

AvatarImage& AvatarImage::Create(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  auto& image = node.AddComponent<ui::Image>();
  image.SetPreserveAspect(true);
  auto& avatar = node.AddComponent<AvatarImage>();
  avatar.Image = image;
  // The ring is 4% of the width but at least 4 units: 200 wide gives 8, and 100 or less gives 4.
  avatar.Outline = Outline::Create(node, tween::Color{0, 0, 0, 0}, std::max(4.0f, size.x * 0.04f));
  return avatar;
}

void AvatarImage::SetAvatarImage(const std::string& avatarImageName) {
  ImageName = avatarImageName;
  if (ui::Image* image = Image.Get()) image->SetSpritePath(std::string(imgFilePath) + avatarImageName);
}

void AvatarImage::SetOutlineColor(tween::Color color) {
  if (auto* outline = Outline.Get()) outline->SetEffectColor(color);
}

void AvatarImage::SetOutlineAlpha(float alpha) {
  if (auto* outline = Outline.Get()) outline->SetEffectAlpha(alpha);
}

}  // namespace Orvane::Scripts::Common
