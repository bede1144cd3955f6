// The match screen's short notices about the player's actions: a refusal by the game's rules
// ("It is not your turn.") shown for about two seconds, and "reconnecting" shown for as long as a
// failed call is being retried. A rounded strip near the top of the screen that never takes taps.
#pragma once

#include <string>

#include "platform/tween/tween.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/text.hpp"

namespace Orvane::Scripts::Match::Common::Views {

class ActionNoticePanel : public ui::Component {
 public:
  ui::Ref<ui::Image> Background;
  ui::Ref<ui::Text> NoticeText;
  ui::Ref<ui::CanvasGroup> CanvasGroup;

  // How long a refusal stays before it fades, and the fades' length (seconds).
  static constexpr double RefusalSeconds = 2.0;
  static constexpr double FadeSeconds = 0.2;
  // The strip's size and the text's size (design units).
  static constexpr float Width = 920, Height = 132, FontSize = 42;

  // Builds the strip under parent, centred horizontally, its centre y above the parent's centre
  // (the match screen's upper middle by default). Hidden until a notice is shown.
  static ActionNoticePanel& Create(ui::Node& parent, const std::string& name = "ActionNoticePanel", float y = 420);

  ActionNoticePanel() = default;
  ActionNoticePanel(const ActionNoticePanel&) = delete;
  ~ActionNoticePanel() override;

  // Shows text for RefusalSeconds, then fades out; replaces any notice on show. A reconnecting
  // notice that is still on comes back when the refusal has gone.
  void ShowRefusal(const std::string& text);
  // Shows text until HideReconnecting (a refusal on show keeps its time first).
  void ShowReconnecting(const std::string& text);
  void HideReconnecting();

  // What is showing: the text, or empty when the panel is hidden (tests).
  bool IsShowing() const;
  std::string ShownText() const;
  bool IsReconnecting() const { return _reconnecting; }

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void Show(const std::string& text);
  void FadeOut();
  void RefusalOver();

  bool _reconnecting = false;
  bool _refusalShown = false;
  std::string _reconnectingText;
  tween::Sequence _sequence;
};

}  // namespace Orvane::Scripts::Match::Common::Views
