// The controller of the match screen's action notices: it listens on the message bus for
// ActionRefusedMessage (a refusal by the game's rules, shown for about two seconds in the
// player's language) and ReconnectingMessage (shown while failed calls are being retried), and
// shows them on its ActionNoticePanel. Add it to any screen node with Create(parent).
#pragma once

#include <string>

#include "match/online/views/action_notice_panel.hpp"
#include "platform/rx/rx.hpp"
#include "platform/ui/node.hpp"

namespace Orvane::Scripts::Match::Common {

class ActionNoticeController : public ui::Component {
 public:
  ui::Ref<Views::ActionNoticePanel> Panel;

  // The text keys: "ActionRefused_<reason>" per reason key, the general one for an empty or
  // unknown reason, and the reconnecting notice ("%N" is the retry's number).
  static constexpr const char* RefusalKeyPrefix = "ActionRefused_";
  static constexpr const char* GeneralRefusalKey = "ActionRefused_General";
  static constexpr const char* ReconnectingKey = "ActionNotice_Reconnecting";

  // Builds the panel under parent (see ActionNoticePanel::Create) with this controller on it.
  static ActionNoticeController& Create(ui::Node& parent, const std::string& name = "ActionNoticePanel",
                                        float y = 420);

  ActionNoticeController() = default;
  ActionNoticeController(const ActionNoticeController&) = delete;
  ~ActionNoticeController() override;

  // The text key of a refusal's reason: the reason's own key when the text table has it, else
  // the general one.
  static std::string RefusalTextKey(const std::string& reason);
  // The localized text of a refusal's reason (the general text when even that key is missing
  // would be a fault of the table: then the server's sentence is shown).
  static std::string RefusalText(const std::string& reason, const std::string& serverMessage);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  rx::CompositeDisposable _bag;
};

}  // namespace Orvane::Scripts::Match::Common
