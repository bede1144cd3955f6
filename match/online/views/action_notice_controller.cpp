// The action notice controller: bus messages to localized notices on its panel.
#include "match/online/views/action_notice_controller.hpp"

#include <spdlog/spdlog.h>

#include "shell/localization/localization.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Match::Common {

using Scripts::Common::Localization;

// Turns bus messages about refused and retried calls into texts on the notice panel, on whose own
// node the controller is placed. Start makes the subscriptions, and their bag ends them on
// destruction. Refusals go through a key lookup with fallbacks, while reconnecting messages switch
// the other notice on or off.
ActionNoticeController& ActionNoticeController::Create(ui::Node& parent, const std::string& name, float y) {
  Views::ActionNoticePanel& panel = Views::ActionNoticePanel::Create(parent, name, y);
  auto& controller = panel.GetNode().AddComponent<ActionNoticeController>();
  controller.Panel = panel;
  return controller;
}

ActionNoticeController::~ActionNoticeController() { _bag.Dispose(); }

std::string ActionNoticeController::RefusalTextKey(const std::string& reason) {
  if (!reason.empty()) {
    // The reason "notYourTurn" becomes "ActionRefused_notYourTurn"; a key the table lacks falls
    // through to the general one.
    std::string key = std::string(RefusalKeyPrefix) + reason;
    if (Localization::Instance().Contains(key)) return key;
  }
  return GeneralRefusalKey;
}

std::string ActionNoticeController::RefusalText(const std::string& reason, const std::string& serverMessage) {
  const std::string key = RefusalTextKey(reason);
  // This can only be true for the general key, since a reason's own key is returned only after it
  // was found.
  if (!Localization::Instance().Contains(key)) {
    spdlog::error("ActionNoticeController: the text table has no \"{}\"", key);
    return serverMessage;
  }
  return Localization::Get(key);
}

void ActionNoticeController::Start() {
  auto& bus = Scripts::Common::MessageBroker::Default();
  // Publishers run on the main thread, where the panel is touched.
  bus.Receive<ActionRefusedMessage>()
      .Subscribe([this](const ActionRefusedMessage& m) {
        // The panel is looked up at each message, so a missing panel means the message is ignored.
        if (Views::ActionNoticePanel* panel = Panel.Get()) panel->ShowRefusal(RefusalText(m.Reason, m.Message));
      })
      .AddTo(_bag);
  bus.Receive<ReconnectingMessage>()
      .Subscribe([this](const ReconnectingMessage& m) {
        Views::ActionNoticePanel* panel = Panel.Get();
        if (!panel) return;
        // The end message carries an attempt number too, but only its flag matters here.
        if (!m.Active) {
          panel->HideReconnecting();
        } else if (Localization::Instance().Contains(ReconnectingKey)) {
          panel->ShowReconnecting(Localization::GetWithNumber(ReconnectingKey, m.Attempt));
        } else {
          panel->ShowReconnecting("Reconnecting...");
        }
      })
      .AddTo(_bag);
}

// The subscriptions capture this, so they must not outlive the component; the destructor disposes
// of the bag as well.
void ActionNoticeController::OnDestroy() { _bag.Dispose(); }

}  // namespace Orvane::Scripts::Match::Common
