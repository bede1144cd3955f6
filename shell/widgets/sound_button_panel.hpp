// One sound switch of the settings: a label ("BGM" or "SE") and a button showing a speaker, green
// when the switch is on and red when it is off; a click flips the stored switch.
#pragma once

#include <memory>
#include <string>

#include "platform/record/record.hpp"
#include "platform/ui/text.hpp"
#include "shell/widgets/button_panel.hpp"

namespace Orvane::Scripts::Common {

class SoundButtonPanel : public ui::Component {
 public:
  enum class SoundTypes { BGM = 0, SE = 1 };
  // Logged, and carried by the error of reading the switch, for a type that is neither.
  static constexpr const char* MissingSoundTypeMessage = "must set the sound type";

  ui::Ref<ui::Text> LabelText;
  ui::Ref<Common::ButtonPanel> ButtonPanel;
  std::shared_ptr<ui::SpriteSet> SpeakerOnSpriteAsset;
  std::shared_ptr<ui::SpriteSet> SpeakerOffSpriteAsset;
  SoundTypes SoundType = SoundTypes::BGM;

  // Builds the standard look under parent: the label on the left, the speaker button on the right.
  static SoundButtonPanel& Create(ui::Node& parent, const std::string& name, SoundTypes type,
                                  ui::Vec2 size = {560, 130});

  SoundButtonPanel() = default;
  // A copy registers its own click handler when it starts.
  SoundButtonPanel(const SoundButtonPanel& other);

  // The switch this panel shows. Throws std::logic_error("must set the sound type") for an
  // undefined type.
  bool ReadSwitch() const;
  // What a click does: stores the opposite of the switch and shows the new state.
  void Toggle();

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Show(bool on);
  std::optional<std::uint64_t> _clickListener;
};

ORVANE_ENUM(SoundButtonPanel::SoundTypes, BGM, SE)
ORVANE_ENUM_DESCRIPTIONS(SoundButtonPanel::SoundTypes, (BGM, "BGM"), (SE, "SE"))

}  // namespace Orvane::Scripts::Common
