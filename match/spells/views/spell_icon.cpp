// The spell icon view.
#include "match/spells/views/spell_icon.hpp"

namespace Orvane::Scripts::Match::Spells::Views {
namespace {
// Builds a spell icon from a frame, an inset picture and a button, and swaps the picture when a
// spell is set. Create leaves the icon without a spell until SetViewEntity is called.
constexpr const char* kFramePath = "Sprites/Match/Spells/Frame/frame";
}

SpellIcon& SpellIcon::Create(ui::Node& parent, const std::string& name, ui::Vec2 size) {
  ui::Node& node = parent.AddChild(name);
  node.SetSize(size);
  auto& background = node.AddComponent<ui::Image>();
  background.SetSpritePath(kFramePath);

  ui::Node& pictureNode = node.AddChild("SpellImage");
  // A tenth of the size is left free on each side: at 180 by 180 the inset is 18 and the picture
  // area 144 by 144.
  pictureNode.Stretch(size.x * 0.1f, size.y * 0.1f, size.x * 0.1f, size.y * 0.1f);
  auto& picture = pictureNode.AddComponent<ui::Image>();
  picture.SetPreserveAspect(true);
  // Taps pass through the picture to the frame, which is the button's target.
  picture.SetRaycastTarget(false);

  auto& button = node.AddComponent<ui::Button>();
  button.SetTargetGraphic(&background);

  auto& icon = node.AddComponent<SpellIcon>();
  icon.BackGroundImage = background;
  icon.SpellImage = picture;
  icon.SelectButton = button;
  return icon;
}

void SpellIcon::SetViewEntity(std::shared_ptr<const ViewEntity> viewEntity) {
  // Stored before the image check, so GetViewEntity returns the new spell even if the image is
  // gone.
  _viewEntity = std::move(viewEntity);
  ui::Image* image = SpellImage.Get();
  if (!image) return;
  if (_viewEntity) {
    image->SetSpritePath(_viewEntity->ImgPath());
  } else {
    image->SetSprite(nullptr);
  }
}

}  // namespace Orvane::Scripts::Match::Spells::Views
