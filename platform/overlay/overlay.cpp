// The tutorial overlay: dimming layer, pop-ups, arrows and the stage runner.
#include "platform/overlay/overlay.hpp"

#include <spdlog/spdlog.h>

#include <cmath>

#include "platform/ui/stage.hpp"

namespace overlay {

// --- DimLayer
// ---------------------------------------------------------------------------------------------

void DimLayer::ShowCutOut() {
  if (ui::Unmask* u = CutOut.Get()) {
    u->GetNode().SetActive(true);
    u->SetEnabled(true);
  }
}

// Drops the target as well, so a later ShowCutOut does not follow the old element until FitCutOut
// names a new one.
void DimLayer::HideCutOut() {
  if (ui::Unmask* u = CutOut.Get()) {
    u->SetTarget(nullptr);
    u->GetNode().SetActive(false);
  }
}

// Looks at the cut-out's own state only: it can be true while the layer above it is hidden.
bool DimLayer::IsCutOutShown() const {
  const ui::Unmask* u = CutOut.Get();
  return u && u->GetNode().IsActiveSelf() && u->IsEnabled();
}

// Sets only what the cut-out follows; making it visible is left to ShowCutOut.
void DimLayer::FitCutOut(ui::Node& target) {
  if (ui::Unmask* u = CutOut.Get()) u->SetTarget(&target);
}

ui::Node* DimLayer::GetCutOutTarget() const {
  const ui::Unmask* u = CutOut.Get();
  return u ? u->GetTarget() : nullptr;
}

// --- PopupModule
// ---------------------------------------------------------------------------------------------

void PopupModule::Activate(const PopupSettings& settings, int language) {
  // The copy lets GetSettings hand the settings back later, which SetLanguage uses to fill the
  // pop-up again in another language.
  settings_ = settings;
  active_ = true;
  if (ui::Text* t = TitleText.Get()) t->SetText(settings.Title.Get(language));
  if (ui::Text* t = MessageText.Get()) t->SetText(settings.Message.Get(language));
  if (ui::Node* area = ButtonArea.Get()) area->SetActive(settings.Button.has_value());
  if (ui::Text* t = ButtonLabelText.Get()) t->SetText(settings.Button ? settings.Button->Get(language) : "");
  ui::Node& node = GetNode();
  node.SetAnchoredPosition({0, settings.Y});
  node.SetActive(true);
}

// --- ArrowModule
// ---------------------------------------------------------------------------------------------

void ArrowModule::Activate(const ArrowSettings& settings, ui::Node* target) {
  side_ = settings.Side;
  time_ = 0;
  // The picture points down, so an arrow above its target needs no turn. Below the target it is
  // turned by 180 degrees to point up, and at the left by 90 to point right.
  const float angle = side_ == ArrowSide::Top      ? 0.0f
                      : side_ == ArrowSide::Bottom ? 180.0f
                      : side_ == ArrowSide::Left   ? 90.0f
                                                   : -90.0f;
  GetNode().SetLocalEulerAngles({0, 0, angle});
  SetTarget(target);
  // Must come after SetTarget, which clears the pending path. A path is kept only when no target
  // was found, and the manager's LateUpdate goes on looking for it.
  pendingPath_ = target ? std::string() : settings.Target;
}

void ArrowModule::Deactivate() {
  target_ = nullptr;
  pendingPath_.clear();
  GetNode().SetActive(false);
}

void ArrowModule::SetTarget(ui::Node* target) {
  target_ = target;
  pendingPath_.clear();
  GetNode().SetActive(target != nullptr);
  // Placed at once, so the arrow does not show at its previous position until the next LateUpdate.
  if (target) Place();
}

void ArrowModule::LateUpdate(double dt) {
  time_ += dt;
  // The target may vanish while the arrow is up; the arrow then hides instead of staying beside
  // nothing.
  if (!target_.Get()) {
    GetNode().SetActive(false);
    return;
  }
  Place();
}

void ArrowModule::Place() {
  ui::Node* target = target_.Get();
  if (!target) return;
  const ui::Rect bounds = target->GetWorldBounds();
  ui::Node& self = GetNode();
  const ui::Vec2 size = self.GetSize();
  // The position is set in world units while the size is local, so the parent's scale converts the
  // length.
  const ui::Vec2 scale = self.GetParent() ? self.GetParent()->GetWorldScale() : ui::Vec2{1, 1};
  // The arrow's length along its pointing axis, in world units (it is turned for the sides).
  const float length = size.y * scale.y;
  // One swing takes 0.8 s and moves 10 units each way: +10 at 0.2 s, back to 0 at 0.4 s and -10 at
  // 0.6 s.
  const float bob = static_cast<float>(std::sin(time_ * 2 * 3.14159265358979 / 0.8) * 10.0);
  // Distance from the target's edge to the arrow's position. With a length of 120, a scale of 1
  // and the default Gap it is 12 + 60 = 72 at rest and swings between 62 and 82.
  const float reach = Gap + length * 0.5f + bob;
  const float cx = bounds.x + bounds.w * 0.5f, cy = bounds.y + bounds.h * 0.5f;
  ui::Vec3 at{cx, cy, self.GetPosition().z};
  // The arrow stays centred on the target along the other axis. For Top, an upper edge at 150 and
  // a reach of 72 put it at y = 222.
  switch (side_) {
    case ArrowSide::Top: at.y = bounds.YMax() + reach; break;
    case ArrowSide::Bottom: at.y = bounds.y - reach; break;
    case ArrowSide::Left: at.x = bounds.x - reach; break;
    case ArrowSide::Right: at.x = bounds.XMax() + reach; break;
  }
  self.SetPosition(at);
}

// --- OverlayManager
// ---------------------------------------------------------------------------------------------

std::vector<std::string> OverlayManager::GetEntryPointNames() const {
  std::vector<std::string> names;
  for (const auto& [name, fn] : entryPoints_) names.push_back(name);
  return names;
}

void OverlayManager::SetLanguage(int index) {
  // With no languages configured any index from 0 up is accepted. The negative test comes first
  // because the cast would turn -1 into a huge number.
  if (index < 0 || (!settings_.Languages.empty() && static_cast<std::size_t>(index) >= settings_.Languages.size())) {
    spdlog::warn("overlay: language index {} out of range; keeping {}", index, language_);
    return;
  }
  language_ = index;
  // Pop-ups on screen follow the new language.
  for (std::size_t i = 0; i < popupsShown_ && i < popups_.size(); ++i) {
    PopupModule* p = popups_[i].Get();
    if (p && p->GetSettings()) {
      // Activate assigns its argument to the pop-up's own settings, so it gets a copy rather than
      // a reference to the very object it overwrites.
      const PopupSettings copy = *p->GetSettings();
      p->Activate(copy, language_);
    }
  }
}

void OverlayManager::Awake() {
  ui::Node& node = GetNode();
  // Arrows get their parent node before pop-ups do, so that pop-ups, being later siblings, are
  // drawn over them.
  if (!arrowRoot_) {
    ui::Node& arrows = node.AddChild("Arrows");
    arrows.Stretch();
    arrowRoot_ = arrows;
  }
  if (!popupRoot_) {
    ui::Node& popups = node.AddChild("Popups");
    popups.Stretch();
    popupRoot_ = popups;
  }
}

void OverlayManager::Start() {
  try {
    // A settings error is logged and does not stop the start; Call reports an unknown name again
    // when a stage uses it.
    CheckEntryPoints(settings_, GetEntryPointNames());
  } catch (const SettingsError& e) {
    spdlog::error("{} (on {})", e.what(), Describe());
  }
  // A tutorial that was started before this point is left running.
  if (beginWith_ >= 0 && tutorial_ < 0) StartTutorial(beginWith_);
}

void OverlayManager::LateUpdate(double) {
  // Targets that were hidden or not built when their stage started are looked for again.
  for (std::size_t i = 0; i < arrowsShown_ && i < arrows_.size(); ++i) {
    ArrowModule* arrow = arrows_[i].Get();
    if (!arrow || arrow->GetPendingPath().empty()) continue;
    if (ui::Node* target = GetStage().FindObject(arrow->GetPendingPath())) {
      // Setting the target clears the pending path, so the listeners hear of this arrow once per
      // activation.
      arrow->SetTarget(target);
      onArrowTargetFound_.Invoke("overlay arrow target found", i);
    }
  }
  // The first arrow's target may have been changed by the script: follow it with the tap.
  if (const StageSettings* stage = GetActiveStage(); stage && stage->Advance == AdvanceKind::Tap) {
    // This search must match the one in BindTapTarget. If the two disagreed, the tap would be
    // bound again on every frame.
    ui::Button* wanted = nullptr;
    if (arrowsShown_ > 0 && arrows_[0]) {
      if (ui::Node* target = arrows_[0]->GetTarget()) {
        wanted = target->GetComponent<ui::Button>();
        if (!wanted) wanted = target->GetComponentInChildren<ui::Button>();
      }
    }
    if (wanted != tapButton_.Get()) BindTapTarget();
  }
}

// Returns a pointer into settings_, so replacing the settings makes it invalid. A stage index past
// the end gives null, which is how EnterStage notices that the tutorial is over.
const StageSettings* OverlayManager::GetActiveStage() const {
  if (tutorial_ < 0 || stage_ < 0) return nullptr;
  const auto& stages = settings_.Tutorials[static_cast<std::size_t>(tutorial_)].Stages;
  if (static_cast<std::size_t>(stage_) >= stages.size()) return nullptr;
  return &stages[static_cast<std::size_t>(stage_)];
}

std::vector<PopupModule*> OverlayManager::GetActivePopups() const {
  std::vector<PopupModule*> out;
  for (std::size_t i = 0; i < popupsShown_ && i < popups_.size(); ++i)
    if (PopupModule* p = popups_[i].Get()) out.push_back(p);
  return out;
}

std::vector<ArrowModule*> OverlayManager::GetActiveArrows() const {
  std::vector<ArrowModule*> out;
  for (std::size_t i = 0; i < arrowsShown_ && i < arrows_.size(); ++i)
    if (ArrowModule* a = arrows_[i].Get()) out.push_back(a);
  return out;
}

void OverlayManager::StartTutorial(int number) {
  if (number < 0 || static_cast<std::size_t>(number) >= settings_.Tutorials.size()) {
    spdlog::error("overlay: no tutorial number {} ({} configured)", number, settings_.Tutorials.size());
    return;
  }
  // Asked from the exit entry points of the running stage: that stage is ending already.
  if (GetActiveStage() && !exiting_) ExitStage();
  tutorial_ = number;
  stage_ = 0;
  EnterStage();
}

// Leads to Next, so an event raised by an OnEnter entry point of the awaiting stage is held back
// until that stage has started.
void OverlayManager::RaiseEvent(const std::string& name) {
  const StageSettings* stage = GetActiveStage();
  if (!stage || stage->Advance != AdvanceKind::Event || stage->Event != name) {
    spdlog::debug("overlay: event '{}' not awaited by the active stage", name);
    return;
  }
  Next();
}

void OverlayManager::Next() {
  if (!GetActiveStage()) return;
  if (entering_) {
    // Asked by an entry point of the stage being entered: done once it has fully started.
    ++pendingNext_;
    return;
  }
  // Remembered because the entry points run by ExitStage can move the manager elsewhere; advancing
  // after that would skip a stage of the new tutorial.
  const int tutorial = tutorial_, index = stage_;
  ExitStage();
  // An exit entry point may have started a tutorial; that one runs now.
  if (tutorial_ != tutorial || stage_ != index) return;
  ++stage_;
  EnterStage();
}

void OverlayManager::ExitStage() {
  const StageSettings* stage = GetActiveStage();
  // The tap listener goes first, so a tap can no longer advance the stage being left.
  UnbindTapTarget();
  for (std::size_t i = 0; i < popupsShown_ && i < popups_.size(); ++i)
    if (PopupModule* p = popups_[i].Get()) p->Deactivate();
  for (std::size_t i = 0; i < arrowsShown_ && i < arrows_.size(); ++i)
    if (ArrowModule* a = arrows_[i].Get()) a->Deactivate();
  // Zeroed before the entry points run, so OnExit already sees no active pop-ups or arrows.
  popupsShown_ = arrowsShown_ = 0;
  if (!stage) return;
  exiting_ = true;
  Call(stage->OnExit, "OnExit");
  exiting_ = false;
}

// Enters the current stage, and loops instead of calling itself when an entry point asked for
// Next, so a chain of stages that skip themselves does not deepen the stack.
void OverlayManager::EnterStage() {
  for (;;) {
    const StageSettings* stage = GetActiveStage();
    if (!stage) {
      // Past the last stage: the tutorial is over and nothing of it stays on screen.
      const int ended = tutorial_;
      // Cleared before the listeners run, so one of them can start another tutorial without this
      // one counting as active.
      tutorial_ = stage_ = -1;
      if (DimLayer* dim = dimLayer_.Get()) {
        dim->HideCutOut();
        dim->Hide();
      }
      if (ended >= 0) onTutorialEnded_.Invoke("overlay tutorial ended", ended);
      return;
    }
    for (std::size_t i = 0; i < stage->Popups.size(); ++i) {
      // Modules are pooled by position: the second pop-up of each stage uses the same module,
      // filled with new settings.
      PopupModule& popup = PopupAt(i);
      popup.Activate(stage->Popups[i], language_);
      // Moving each one to the end in turn puts later pop-ups of the stage above earlier ones.
      popup.GetNode().SetAsLastSibling();
    }
    popupsShown_ = stage->Popups.size();
    for (std::size_t i = 0; i < stage->Arrows.size(); ++i) {
      const ArrowSettings& settings = stage->Arrows[i];
      ui::Node* target = settings.Target.empty() ? nullptr : GetStage().FindObject(settings.Target);
      if (!target && !settings.Target.empty())
        spdlog::debug("overlay: tutorial {}, stage '{}': arrow target '{}' not shown yet", tutorial_, stage->Name,
                      settings.Target);
      // Activated even without a target: the arrow stays hidden but keeps the path for LateUpdate
      // to look for.
      ArrowAt(i).Activate(settings, target);
    }
    arrowsShown_ = stage->Arrows.size();

    const int tutorial = tutorial_, index = stage_;
    entering_ = true;
    // Reset for each stage, so a request made during one stage does not carry over to the next.
    pendingNext_ = 0;
    Call(stage->OnEnter, "OnEnter");
    entering_ = false;
    // An entry point may have started another tutorial; that one has entered its own stage.
    if (tutorial_ != tutorial || stage_ != index) return;
    // Bound after OnEnter, so an arrow target changed by an entry point is the one that gets the
    // tap.
    if (stage->Advance == AdvanceKind::Tap) BindTapTarget();
    onStageStarted_.Invoke("overlay stage started", tutorial, index);
    // A listener may have called Next, which takes effect at once because entering_ is already
    // false. The newer stage has then been entered, and going on here would advance it too.
    if (tutorial_ != tutorial || stage_ != index) return;
    // Several requests still make one step: three Next calls during OnEnter move from stage 0 to
    // stage 1.
    if (pendingNext_ == 0) return;
    ExitStage();
    if (tutorial_ != tutorial || stage_ != index) return;
    ++stage_;
  }
}

void OverlayManager::Call(const std::vector<std::string>& names, const char* when) {
  const StageSettings* stage = GetActiveStage();
  for (const std::string& name : names) {
    auto it = entryPoints_.find(name);
    // A name bound to an empty function counts as unknown; the remaining names are still called.
    if (it == entryPoints_.end() || !it->second) {
      spdlog::error("overlay: tutorial {}, stage '{}', {}: unknown entry point '{}'", tutorial_,
                    stage ? stage->Name : std::string("?"), when, name);
      continue;
    }
    // Runs a copy, so an entry point can bind its own name anew without destroying the function
    // being executed.
    const EntryPoint fn = it->second;
    ui::Stage::Guard("overlay entry point " + name, fn);
  }
}

void OverlayManager::BindTapTarget() {
  // Removes the old listener first, so at most one button at a time can advance the stage by tap.
  UnbindTapTarget();
  if (arrowsShown_ == 0 || !arrows_[0]) return;
  ui::Node* target = arrows_[0]->GetTarget();
  if (!target) return;
  ui::Button* button = target->GetComponent<ui::Button>();
  // The target may be a container, so a button on it is preferred and one among its children is
  // the fallback.
  if (!button) button = target->GetComponentInChildren<ui::Button>();
  if (!button) {
    spdlog::warn("overlay: the tap target '{}' has no button", target->GetPath());
    return;
  }
  tapButton_ = button;
  const int tutorial = tutorial_, index = stage_;
  // The captured numbers tie the tap to this stage: a call that comes after the stage has changed
  // does nothing.
  tapListener_ = button->OnClick().Add([this, tutorial, index] {
    if (tutorial_ == tutorial && stage_ == index) Next();
  });
}

void OverlayManager::UnbindTapTarget() {
  if (ui::Button* b = tapButton_.Get()) b->OnClick().Remove(tapListener_);
  tapButton_ = nullptr;
  tapListener_ = 0;
}

PopupModule& OverlayManager::PopupAt(std::size_t index) {
  // Grows the pool up to the index: with one pop-up present, asking for index 2 builds numbers 1
  // and 2.
  while (popups_.size() <= index) {
    ui::Node& parent = popupRoot_ ? *popupRoot_.Get() : GetNode();
    PopupModule& popup = popupFactory_ ? popupFactory_(parent) : BuildPopup(parent);
    popup.GetNode().SetActive(false);
    // Taken before the append, so it equals the position the new pop-up will have. The click
    // listener is added once and serves each stage that reuses the module.
    const std::size_t at = popups_.size();
    if (ui::Button* b = popup.Button.Get()) b->OnClick().Add([this, at] { OnPopupButton(at); });
    popups_.emplace_back(&popup);
  }
  return *popups_[index];
}

ArrowModule& OverlayManager::ArrowAt(std::size_t index) {
  while (arrows_.size() <= index) {
    ui::Node& parent = arrowRoot_ ? *arrowRoot_.Get() : GetNode();
    ArrowModule& arrow = arrowFactory_ ? arrowFactory_(parent) : BuildArrow(parent);
    arrow.GetNode().SetActive(false);
    arrows_.emplace_back(&arrow);
  }
  return *arrows_[index];
}

void OverlayManager::OnPopupButton(std::size_t index) {
  const StageSettings* stage = GetActiveStage();
  // The button is connected for the module's whole life, so the click counts only for a pop-up in
  // use and a stage that advances by button.
  if (!stage || index >= popupsShown_ || stage->Advance != AdvanceKind::Button) return;
  Next();
}

// --- builders
// ---------------------------------------------------------------------------------------------

void BuildDimLayerParts(DimLayer& layer, const Look& look) {
  ui::Node& node = layer.GetNode();
  node.Stretch();
  node.AddComponent<ui::Image>(look.Dim);
  ui::Node& cut = node.AddChild("CutOut");
  layer.CutOut = cut.AddComponent<ui::Unmask>();
  if (look.CutOutFrameWidth > 0) {
    const float w = look.CutOutFrameWidth;
    ui::Node& frame = cut.AddChild("Frame");
    // Negative insets push the frame outwards: a width of 6 puts it 10 units beyond the cut-out on
    // each side.
    frame.Stretch(-w - 4, -w - 4, -w - 4, -w - 4);
    // The fill is fully transparent, so only the outline is seen and the element inside stays
    // visible.
    auto& image = frame.AddComponent<ui::Image>(ui::Color{1, 1, 1, 0});
    image.SetCornerRadii({w * 2, w * 2, w * 2, w * 2});
    image.SetOutline(w, look.CutOutFrame);
    // Without this the frame would take taps meant for the element in the cut-out.
    image.SetRaycastTarget(false);
  }
  cut.SetActive(false);
  node.SetActive(false);
}

void BuildPopupParts(PopupModule& popup, const Look& look) {
  ui::Node& node = popup.GetNode();
  node.SetSize(look.PopupSize);
  auto& background = node.AddComponent<ui::Image>(look.PopupBackground);
  background.SetCornerRadii({32, 32, 32, 32});
  background.SetOutline(4, look.PopupOutline);

  ui::Node& title = node.AddChild("Title");
  title.SetAnchors({0, 1}, {1, 1});
  title.SetPivot({0.5f, 1});
  title.Place({0, -28}, {0, 72});
  // The anchors span the full width, so -64 leaves 32 units free on each side: 856 of the default
  // 920.
  title.SetSizeDelta({-64, 72});
  auto& titleText = title.AddComponent<ui::Text>("", 48);
  titleText.SetBold(true);
  titleText.SetColor(look.TitleColor);
  titleText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  titleText.SetAutoSize(true, 24);
  titleText.SetRaycastTarget(false);
  popup.TitleText = titleText;

  ui::Node& message = node.AddChild("Message");
  // The insets of 130 and 110 clear the button strip (24 + 92 = 116) and the title strip (28 + 72
  // = 100).
  message.Stretch(40, 130, 40, 110);
  auto& messageText = message.AddComponent<ui::Text>("", 38);
  messageText.SetColor(look.MessageColor);
  messageText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  messageText.SetAutoSize(true, 20);
  messageText.SetRaycastTarget(false);
  popup.MessageText = messageText;

  ui::Node& area = node.AddChild("ButtonArea");
  area.SetAnchors({0.5f, 0}, {0.5f, 0});
  area.SetPivot({0.5f, 0});
  area.Place({0, 24}, {320, 92});
  auto& buttonImage = area.AddComponent<ui::Image>(look.ButtonColor);
  buttonImage.SetCornerRadii({46, 46, 46, 46});
  // The button sits on the area node itself, so hiding ButtonArea also takes the button away.
  popup.Button = area.AddComponent<ui::Button>();
  popup.ButtonArea = area;
  ui::Node& label = area.AddChild("Label");
  label.Stretch(16, 8, 16, 8);
  auto& labelText = label.AddComponent<ui::Text>("", 40);
  labelText.SetBold(true);
  labelText.SetColor(look.ButtonLabelColor);
  labelText.SetAlignment(ui::Text::HAlign::Center, ui::Text::VAlign::Middle);
  labelText.SetAutoSize(true, 20);
  // Lets a tap on the label text reach the button's image beneath it.
  labelText.SetRaycastTarget(false);
  popup.ButtonLabelText = labelText;
  node.SetActive(false);
}

void BuildArrowParts(ArrowModule& arrow, const Look& look) {
  ui::Node& node = arrow.GetNode();
  node.SetSize({96, 120});
  auto& image = node.AddComponent<ui::Image>(look.ArrowColor);
  if (!look.ArrowSprite.empty()) {
    // White leaves the picture's own colours untinted.
    image.SetColor({1, 1, 1, 1});
    image.SetSpritePath(look.ArrowSprite);
    image.SetPreserveAspect(true);
  } else {
    // A radius of 48 is half the width of 96, which rounds the marker's ends fully.
    image.SetCornerRadii({48, 48, 48, 48});
  }
  // The arrow never takes the taps meant for its target.
  image.SetRaycastTarget(false);
  node.SetActive(false);
}

}  // namespace overlay
