// Buttons, press reporters, toggles and text fields.
#include "platform/ui/widgets.hpp"

#include <algorithm>

#include "platform/ui/image.hpp"
#include "platform/ui/stage.hpp"

namespace ui {

// Turns pointer and keyboard input into the state of buttons, toggles and text fields, and tells
// listeners about it. A handler checks whether the control may react, changes its state, then
// invokes the stored callbacks and after them the stream subscribers, the latter through
// Stage::Guard. Selectable supplies the shared interactable test and repaints the tint in
// LateUpdate. Toggles in a group switch each other off through ToggleGroup, and a text field
// accepts typing only between Focus and EndFocus.
void ReportListenerError(const std::string& what, std::exception_ptr e) { Stage::ReportError(what, e); }

const char* ToString(KeyboardStatus s) {
  switch (s) {
    case KeyboardStatus::Visible:
      return "Visible";
    case KeyboardStatus::Done:
      return "Done";
    case KeyboardStatus::Canceled:
      return "Canceled";
    case KeyboardStatus::LostFocus:
      return "LostFocus";
  }
  return "?";
}

// --- Selectable -------------------------------------------------------------------------------------------

Selectable::Selectable(const Selectable& other)
    : Component(other),
      interactable_(other.interactable_),
      tinting_(other.tinting_),
      tints_(other.tints_),
      target_(other.target_) {}

void Selectable::SetInteractable(bool on) {
  if (interactable_ == on) return;
  interactable_ = on;
  // Drops a press in progress, so the control does not come back looking pressed when it is
  // enabled again.
  if (!on) pressed_ = false;
  if (IsAttached()) GetStage().MarkVisualChanged();
}

bool Selectable::IsInteractable() const {
  if (!interactable_ || !IsActiveAndEnabled()) return false;
  // An enabled CanvasGroup on this node or on any ancestor can block the control, whatever its own
  // flag says.
  for (const Node* n = &GetNode(); n; n = n->GetParent()) {
    if (auto* g = n->GetComponent<CanvasGroup>(); g && g->IsEnabled() && !g->IsInteractable()) return false;
  }
  return true;
}

Graphic* Selectable::GetTargetGraphic() const {
  // An explicitly set target wins; otherwise the node's own graphic is used, which may be null, so
  // callers test the result.
  if (Graphic* g = target_.Get()) return g;
  return GetNode().GetGraphic();
}

void Selectable::LateUpdate(double) {
  if (!tinting_) return;
  if (Graphic* g = GetTargetGraphic()) {
    // Worked out on each call, so a change in an ancestor's CanvasGroup shows up without any
    // notification. Disabled takes precedence over pressed.
    g->SetTint(!IsInteractable() ? tints_.disabled : pressed_ ? tints_.pressed : tints_.normal);
  }
}

void Selectable::OnDisable() {
  pressed_ = false;
  if (!tinting_) return;
  if (Graphic* g = GetTargetGraphic()) g->SetTint(tints_.normal);
}

// --- Button -----------------------------------------------------------------------------------------------

Button::Button(const Button& other) : Selectable(other), onClick_(other.onClick_) {}

void Button::Click() {
  // The test sits here so that clicks from code and from the pointer obey the same rule.
  if (!IsInteractable()) return;
  onClick_.Invoke("click of " + Describe());
  Stage::Guard("click subscriber of " + Describe(), [&] { clicked_.OnNext(rx::Unit{}); });
}

void Button::OnPointerDown(PointerEvent&) {
  if (!IsInteractable()) return;
  pressed_ = true;
  Stage::Guard("press subscriber of " + Describe(), [&] { pressedStream_.OnNext(true); });
}

void Button::OnPointerUp(PointerEvent&) {
  // Tests the press and not the interactable state, so a release without an accepted press is not
  // reported.
  if (!pressed_) return;
  pressed_ = false;
  Stage::Guard("press subscriber of " + Describe(), [&] { pressedStream_.OnNext(false); });
}

void Button::OnPointerClick(PointerEvent&) { Click(); }

// --- PressReporter
// -------------------------------------------------------------------------------------------

void PressReporter::OnPointerDown(PointerEvent&) {
  down_ = true;
  held_ = 0;
  onPress_.Invoke("press of " + Describe(), true);
  Stage::Guard("press subscriber of " + Describe(), [&] { stream_.OnNext(true); });
}

void PressReporter::OnPointerUp(PointerEvent&) {
  if (!down_) return;
  down_ = false;
  onPress_.Invoke("release of " + Describe(), false);
  Stage::Guard("press subscriber of " + Describe(), [&] { stream_.OnNext(false); });
}

// Sends the release itself, so listeners are not left with a press that never ends. down_ is then
// false, and a later real release is ignored.
void PressReporter::OnDisable() {
  if (!down_) return;
  PointerEvent e;
  OnPointerUp(e);
}

// --- Toggle
// ---------------------------------------------------------------------------------------------------

Toggle::Toggle(const Toggle& other)
    : Selectable(other),
      isOn_(other.isOn_),
      check_(other.check_),
      group_(other.group_),
      onChanged_(other.onChanged_) {}

void Toggle::Awake() {
  // A copied toggle has the group reference but is not yet in the group's list, so it joins here.
  // The check graphic is then matched to the state without notifying anyone.
  if (ToggleGroup* g = group_.Get()) g->Register(*this);
  Apply(false);
}

void Toggle::OnDestroy() {
  if (ToggleGroup* g = group_.Get()) g->Unregister(*this);
}

void Toggle::SetCheckGraphic(Graphic* g) {
  check_ = g;
  Apply(false);
}

void Toggle::SetGroup(ToggleGroup* group) {
  if (ToggleGroup* old = group_.Get()) old->Unregister(*this);
  group_ = group;
  if (group) {
    group->Register(*this);
    // A toggle that is already on when it joins switches the others off, which keeps at most one
    // on.
    if (isOn_) group->TurnedOn(*this);
  }
}

void Toggle::SetIsOn(bool on, bool notify) {
  if (isOn_ == on) return;
  isOn_ = on;
  if (on) {
    // The others go off before this toggle's listeners are told, so they find the group already
    // settled. Switching off does not call TurnedOn, so the calls end there.
    if (ToggleGroup* g = group_.Get()) g->TurnedOn(*this);
  }
  Apply(notify);
}

void Toggle::Apply(bool notify) {
  if (Graphic* c = check_.Get()) c->SetEnabled(isOn_);
  if (IsAttached()) GetStage().MarkVisualChanged();
  if (!notify) return;
  // Taken once, so callbacks and subscribers hear the same value even if a callback flips the
  // toggle again.
  const bool value = isOn_;
  onChanged_.Invoke("value change of " + Describe(), value);
  Stage::Guard("value subscriber of " + Describe(), [&] { stream_.OnNext(value); });
}

void Toggle::OnPointerClick(PointerEvent&) {
  if (!IsInteractable()) return;
  ToggleGroup* g = group_.Get();
  // Only a click is refused; SetIsOn can still switch off the last active toggle of the group.
  if (isOn_ && g && !g->GetAllowSwitchOff()) return;
  SetIsOn(!isOn_);
}

void ToggleGroup::Register(Toggle& t) {
  for (const auto& r : toggles_) {
    // Both SetGroup and Awake may register the same toggle, so a repeat has to be harmless.
    if (r.Get() == &t) return;
  }
  toggles_.emplace_back(&t);
}

void ToggleGroup::Unregister(Toggle& t) {
  // References whose toggle is gone are removed in the same pass.
  std::erase_if(toggles_, [&](const Ref<Toggle>& r) { return !r || r.Get() == &t; });
}

void ToggleGroup::TurnedOn(Toggle& t) {
  // GetToggles returns a separate list, so a listener that adds or removes toggles does not
  // disturb this loop.
  for (Toggle* other : GetToggles()) {
    if (other != &t && other->IsOn()) other->SetIsOn(false);
  }
}

std::vector<Toggle*> ToggleGroup::GetToggles() const {
  std::vector<Toggle*> out;
  for (const auto& r : toggles_) {
    if (Toggle* t = r.Get()) out.push_back(t);
  }
  return out;
}

Toggle* ToggleGroup::GetActiveToggle() const {
  for (Toggle* t : GetToggles()) {
    if (t->IsOn()) return t;
  }
  return nullptr;
}

// --- InputField
// --------------------------------------------------------------------------------------------------

namespace {

std::size_t CodePoints(const std::string& s) {
  std::size_t n = 0;
  // Counts the bytes that start a character: "a" followed by a kana is 4 bytes but 2 code points.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

// Keeps the first limit code points (all when limit is 0).
std::string Capped(const std::string& s, int limit) {
  if (limit <= 0) return s;
  std::size_t n = 0;
  for (std::size_t i = 0; i < s.size(); ++i) {
    // n goes up only at a starting byte, so the cut never splits a character. With limit 2, "abc"
    // reaches 'c' at n = 2 and returns "ab".
    if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80 && n++ == static_cast<std::size_t>(limit)) {
      return s.substr(0, i);
    }
  }
  return s;
}

}  // namespace

InputField::InputField(const InputField& other)
    : Selectable(other),
      text_(other.text_),
      limit_(other.limit_),
      textComponent_(other.textComponent_),
      placeholder_(other.placeholder_),
      onChanged_(other.onChanged_),
      onEndEdit_(other.onEndEdit_),
      onStatus_(other.onStatus_) {}

void InputField::SetText(const std::string& text) {
  const std::string next = Capped(text, limit_);
  // Compared after capping, so input that is cut off entirely raises no event.
  if (next == text_) return;
  text_ = next;
  Refresh();
  onChanged_.Invoke("text change of " + Describe(), text_);
  // A copy, so the value handed to subscribers stays the same if one of them sets the text again.
  const std::string copy = text_;
  Stage::Guard("text subscriber of " + Describe(), [&] { changedStream_.OnNext(copy); });
}

void InputField::SetTextWithoutNotify(const std::string& text) {
  text_ = Capped(text, limit_);
  Refresh();
}

void InputField::Refresh() {
  if (Text* t = textComponent_.Get()) {
    // Typed tags such as <b> must appear as written and not format the field.
    t->SetRichText(false);
    t->SetText(text_);
  }
  if (Graphic* p = placeholder_.Get()) p->SetEnabled(text_.empty());
}

void InputField::SetStatus(KeyboardStatus s) {
  status_ = s;
  onStatus_.Invoke("keyboard status of " + Describe(), s);
  Stage::Guard("keyboard subscriber of " + Describe(), [&] { statusStream_.OnNext(s); });
}

void InputField::Focus() {
  if (focused_ || !IsInteractable()) return;
  focused_ = true;
  // Kept so that Cancel can restore the text as it was before editing.
  textAtFocus_ = text_;
  if (EventSystem* es = EventSystem::Current()) es->SetFocus(this);
  SetStatus(KeyboardStatus::Visible);
}

void InputField::EndFocus(KeyboardStatus s) {
  if (!focused_) return;
  // Cleared first, so a listener that ends the focus again returns at the test above and the end
  // is reported once.
  focused_ = false;
  // Focus may already have passed to another field, which must not lose it here.
  if (EventSystem* es = EventSystem::Current(); es && es->GetFocus() == this) es->SetFocus(nullptr);
  SetStatus(s);
  onEndEdit_.Invoke("end of editing of " + Describe(), text_);
}

void InputField::Blur() { EndFocus(KeyboardStatus::LostFocus); }

void InputField::Submit() { EndFocus(KeyboardStatus::Done); }

void InputField::Cancel() {
  if (!focused_) return;
  // Restored before the focus ends, so the end-of-edit callback receives the old text. Change
  // listeners are notified if it differs.
  SetText(textAtFocus_);
  EndFocus(KeyboardStatus::Canceled);
}

void InputField::Type(const std::string& utf8) {
  if (!focused_) return;
  std::string clean;
  for (char c : utf8) {
    // Removes control characters, including tab and line breaks. Bytes of multi-byte characters
    // are 0x80 or higher and pass.
    if (static_cast<unsigned char>(c) >= 0x20 && c != 0x7F) clean += c;
  }
  if (clean.empty()) return;
  if (limit_ > 0 && CodePoints(text_) >= static_cast<std::size_t>(limit_)) return;
  // SetText caps the result: with limit 5, "abc" plus "defg" becomes "abcde".
  SetText(text_ + clean);
}

void InputField::Backspace() {
  if (!focused_ || text_.empty()) return;
  // Steps back over continuation bytes to just after the starting byte, which the cut then removes
  // too. For "a" and a kana, i goes from 4 to 2 and the first byte is kept.
  std::size_t i = text_.size();
  while (i > 0 && (static_cast<unsigned char>(text_[i - 1]) & 0xC0) == 0x80) --i;
  SetText(text_.substr(0, i > 0 ? i - 1 : 0));
}

void InputField::OnPointerClick(PointerEvent&) { Focus(); }

void InputField::OnDisable() {
  Selectable::OnDisable();
  // Counts as losing focus, not as cancelling, so the typed text stays.
  if (focused_) EndFocus(KeyboardStatus::LostFocus);
}

}  // namespace ui
