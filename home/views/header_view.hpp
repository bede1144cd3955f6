// The home screen's header: the player's name, an edit button beside it and the gold.
#pragma once

#include <string>

#include "backend/entities/user_entities.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace Orvane::Scripts::Home::Views {

class HeaderView : public ui::Component {
 public:
  ui::Ref<ui::Text> GoldText;
  ui::Ref<ui::Button> EditNameButton;
  ui::Ref<ui::Text> NameText;

  // Builds the standard look at the top of parent (height Height): a dark band with the name and
  // the edit button on the left, and a coin with the gold on the right.
  static HeaderView& Create(ui::Node& parent, const std::string& name = "HeaderView");
  static constexpr float Height = 200;

  // GoldText = Gold in decimal; NameText = Name.
  void SetUser(const User::UserEntity& user);
};

}  // namespace Orvane::Scripts::Home::Views
