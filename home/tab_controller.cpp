// Tabs, pages, header and the home screen's scene changes.
#include "home/tab_controller.hpp"

#include <spdlog/spdlog.h>

#include "shell/global/global_variables.hpp"
#include "shell/messaging/message_broker.hpp"
#include "shell/messaging/messages.hpp"

namespace Orvane::Scripts::Home {

using Scripts::Common::GlobalVariables;
using Scripts::Common::MessageBroker;

// Keeps the scroll view's page and the tab toggles in step, and turns two broadcast messages into
// scene changes. Start() fills the header from the global home data and makes the subscriptions: a
// selected page switches its toggle on, and a toggle going on leads through GoToScreen() back to
// the scroll view. The subscriptions are held in _compositeDisposable until OnDestroy() disposes
// it.
void TabController::Start() {
  ControllerBase::Start();
  if (auto home = GlobalVariables::HomeEntity()) {
    HeaderView->SetUser(home->User);
  } else {
    spdlog::error("TabController: no home data to show");
  }
  // Captured by value below; a callback that uses this returns early once the token has expired.
  const tween::Liveness alive = TweenLiveness();

  HeaderView->EditNameButton->OnClickAsObservable()
      .Subscribe([](const rx::Unit&) { spdlog::info("edit name"); })
      .AddTo(_compositeDisposable);

  ScrollView->OnPageSelectedAsObservable()
      .ObserveOnMainThread()
      .Subscribe([this, alive](int page) {
        if (alive.expired()) return;
        if (page >= 0 && page < static_cast<int>(Toggles.size())) {
          if (ui::Toggle* toggle = Toggles[static_cast<std::size_t>(page)].Get()) toggle->SetIsOn(true);
        }
      })
      .AddTo(_compositeDisposable);

  for (const auto& ref : Toggles) {
    if (ui::Toggle* toggle = ref.Get()) {
      toggle->OnValueChangedAsObservable()
          .ObserveOnMainThread()
          .Subscribe([this, alive](bool on) {
            // A toggle going off is ignored, since GoToScreen() looks for one that is on.
            if (alive.expired() || !on) return;
            GoToScreen();
          })
          .AddTo(_compositeDisposable);
    }
  }

  MessageBroker::Default()
      .Receive<MoveMatchSceneMessage>()
      .Subscribe([this, alive](const MoveMatchSceneMessage&) {
        if (alive.expired()) return;
        if (transition) transition->SceneName = MatchSceneName;
        Transition();
      })
      .AddTo(_compositeDisposable);

  MessageBroker::Default()
      .Receive<MoveTutorialSceneMessage>()
      .Subscribe([this, alive](const MoveTutorialSceneMessage&) {
        if (alive.expired()) return;
        // Must precede Transition(), so that the tutorial's match info is in place when the scene
        // change begins.
        GlobalVariables::SetMatchInfo(Scripts::Common::MatchInfoEntity::Tutorial());
        if (transition) transition->SceneName = TutorialSceneName;
        Transition();
      })
      .AddTo(_compositeDisposable);
}

void TabController::OnDestroy() {
  _compositeDisposable.Dispose();
  ControllerBase::OnDestroy();
}

void TabController::GoToScreen() {
  // The lowest index wins: with toggles 1 and 2 both on, page 1 is chosen. With none on, the page
  // stays as it is.
  for (std::size_t i = 0; i < Toggles.size(); ++i) {
    ui::Toggle* toggle = Toggles[i].Get();
    if (toggle && toggle->IsOn()) {
      ScrollView->GoToPage(static_cast<int>(i));
      return;
    }
  }
}

}  // namespace Orvane::Scripts::Home
