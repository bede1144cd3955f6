// A speech bubble over an avatar.
#pragma once

#include <string>

#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class SpeechPanel : public ui::Component {
 public:
  ui::Ref<ui::Text> SpeechText;

  // Shows the bubble with text.
  void Show(const std::string& text);
  void Hide();
  bool IsShown() const;
};

}  // namespace Orvane::Scripts::Match::Players::Views
