// The small view of one spell: its picture on a background, with a button to select it.
#pragma once

#include <memory>
#include <string>

#include "match/master/view_entity.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Match::Spells::Views {

class SpellIcon : public ui::Component {
 public:
  ui::Ref<ui::Image> BackGroundImage;
  ui::Ref<ui::Image> SpellImage;
  ui::Ref<ui::Button> SelectButton;

  // Builds the standard look under parent: the spell frame, the picture inside it, and the
  // select button over both.
  static SpellIcon& Create(ui::Node& parent, const std::string& name, ui::Vec2 size = {180, 180});

  // The spell shown (null before the first set).
  const std::shared_ptr<const ViewEntity>& GetViewEntity() const { return _viewEntity; }
  // Stores the spell and shows the picture at its ImgPath (no picture when it cannot be found).
  void SetViewEntity(std::shared_ptr<const ViewEntity> viewEntity);

 private:
  std::shared_ptr<const ViewEntity> _viewEntity;
};

}  // namespace Orvane::Scripts::Match::Spells::Views
