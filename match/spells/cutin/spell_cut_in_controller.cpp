// The spell cut-in controller.
#include "match/spells/cutin/spell_cut_in_controller.hpp"

#include "shell/common/command_queue.hpp"

namespace Orvane::Scripts::Match::Spells::SpellCutIn {
namespace {
// Runs fn now when on the main thread, else posts it there. The manager publishes on the main
// thread, so a cut-in is queued inside the snapshot's handling, ahead of every animation queued
// for the records the manager publishes after it (or posts from them).
void OnMainThread(std::function<void()> fn) {
  if (rx::MainLoop::Current().IsMainThread()) {
    fn();
  } else {
    rx::MainLoop::Current().Post(std::move(fn));
  }
}
}  // namespace

SpellCutInController& SpellCutInController::Create(ui::Node& parent) {
  auto& panel = Views::SpellCutInPanel::Create(parent, "SpellCutInPanel");
  auto& controller = parent.AddChild("SpellCutInController").AddComponent<SpellCutInController>();
  controller.CutInPanel = panel;
  return controller;
}

void SpellCutInController::Start() {
  Common::MatchControllerBase::Start();
  if (!MatchManager) return;
  _viewModel = std::make_unique<ViewModel>(*MatchManager);
  ui::Ref<SpellCutInController> self = this;
  _viewModel->SpellCutInAvatarsViewEntity.AsObservable()
      .Subscribe([self](const SpellCutInAvatarsViewEntity& avatars) {
        OnMainThread([self, avatars] {
          if (self && self->CutInPanel) {
            self->CutInPanel->Initialize(avatars.PlayerAvatarImageName, avatars.OpponentAvatarImageName);
          }
        });
      })
      .AddTo(_compositeDisposable);
  _viewModel->SpellCutInViewEntity.AsObservable()
      .Subscribe([self](const SpellsCutInViewEntity& cutIn) {
        OnMainThread([self, cutIn] {
          if (self && self->CutInPanel) {
            ::Common::CommandQueue::Instance().Enqueue(self->CutInPanel->ShowCutIn(cutIn.IsMine, cutIn.SpellViewEntity));
          }
        });
      })
      .AddTo(_compositeDisposable);
}

void SpellCutInController::OnDestroy() {
  _compositeDisposable.Dispose();
  if (_viewModel) _viewModel->CompositeDisposable.Dispose();
}

}  // namespace Orvane::Scripts::Match::Spells::SpellCutIn
