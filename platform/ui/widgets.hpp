// Controls: buttons with click events, toggles and toggle groups, press-and-hold reporting and
// text fields with the on-screen keyboard's statuses. Each control's events come both as
// callbacks (listeners that can be removed one by one) and as rx streams.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "platform/rx/subject.hpp"
#include "platform/ui/events.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/text.hpp"

namespace ui {

// A list of callbacks. Removing or adding inside a callback does not disturb the call in
// progress. Each callback's failure is reported to the main loop and the others still run.
template <class... Args>
class Listeners {
 public:
  using Id = std::uint64_t;
  Id Add(std::function<void(Args...)> fn) {
    const Id id = next_++;
    entries_.emplace_back(id, std::move(fn));
    return id;
  }
  void Remove(Id id) {
    std::erase_if(entries_, [id](const auto& e) { return e.first == id; });
  }
  void Clear() { entries_.clear(); }
  std::size_t Count() const { return entries_.size(); }
  // Runs every callback; `what` names the event in error reports.
  void Invoke(const std::string& what, Args... args) const;

 private:
  std::vector<std::pair<Id, std::function<void(Args...)>>> entries_;
  Id next_ = 1;
};

void ReportListenerError(const std::string& what, std::exception_ptr e);

template <class... Args>
void Listeners<Args...>::Invoke(const std::string& what, Args... args) const {
  const auto copy = entries_;
  for (const auto& [id, fn] : copy) {
    if (!fn) continue;
    try {
      fn(args...);
    } catch (...) {
      ReportListenerError(what, std::current_exception());
    }
  }
}

// The base of controls: an interactable flag (also cleared by non-interactable fading groups
// above) and a colour tint of a target graphic for the normal, pressed and disabled looks.
class Selectable : public Component {
 public:
  Selectable() = default;
  Selectable(const Selectable& other);

  bool GetInteractable() const { return interactable_; }
  void SetInteractable(bool on);
  // Interactable, active, and every fading group above interactable.
  bool IsInteractable() const;
  // The graphic tinted by the state (default: the node's own graphic).
  void SetTargetGraphic(Graphic* g) { target_ = g; }
  Graphic* GetTargetGraphic() const;
  struct Tints {
    Color normal{1, 1, 1, 1};
    Color pressed{0.78f, 0.78f, 0.78f, 1};
    Color disabled{0.78f, 0.78f, 0.78f, 0.5f};
  };
  void SetTints(const Tints& t) { tints_ = t; }
  // False turns the tinting off.
  void SetTinting(bool on) { tinting_ = on; }
  bool IsPressed() const { return pressed_; }

 protected:
  void LateUpdate(double dt) override;
  void OnDisable() override;
  bool pressed_ = false;

 private:
  bool interactable_ = true;
  bool tinting_ = true;
  Tints tints_;
  Ref<Graphic> target_;
};

class Button : public Selectable,
               public IPointerDownHandler,
               public IPointerUpHandler,
               public IPointerClickHandler {
 public:
  Button() = default;
  // A copy keeps the listeners; its stream is new.
  Button(const Button& other);

  // Click callbacks, run in the order added.
  Listeners<>& OnClick() { return onClick_; }
  // Clicks as a stream (published after the callbacks).
  rx::Observable<rx::Unit> OnClickAsObservable() const { return clicked_.AsObservable(); }
  // Press and release as a stream: true on press, false on release (press-and-hold).
  rx::Observable<bool> OnPressedAsObservable() const { return pressedStream_.AsObservable(); }
  // Clicks as a tap would (does nothing unless interactable).
  void Click();

  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;
  void OnPointerClick(PointerEvent& e) override;

 private:
  Listeners<> onClick_;
  rx::Subject<rx::Unit> clicked_;
  rx::Subject<bool> pressedStream_;
};

// Reports press and release of its node (press-and-hold): true on press, false on release.
class PressReporter : public Component, public IPointerDownHandler, public IPointerUpHandler {
 public:
  PressReporter() = default;
  PressReporter(const PressReporter& other) : Component(other), onPress_(other.onPress_) {}
  Listeners<bool>& OnPress() { return onPress_; }
  rx::Observable<bool> OnPressAsObservable() const { return stream_.AsObservable(); }
  bool IsDown() const { return down_; }
  // Seconds since the press while held (virtual time of the frames), else 0.
  double HeldSeconds() const { return down_ ? held_ : 0; }

  void OnPointerDown(PointerEvent& e) override;
  void OnPointerUp(PointerEvent& e) override;

 protected:
  void Update(double dt) override {
    if (down_) held_ += dt;
  }
  void OnDisable() override;

 private:
  Listeners<bool> onPress_;
  rx::Subject<bool> stream_;
  bool down_ = false;
  double held_ = 0;
};

class ToggleGroup;

class Toggle : public Selectable, public IPointerClickHandler {
 public:
  Toggle() = default;
  Toggle(const Toggle& other);

  bool IsOn() const { return isOn_; }
  // Sets the state; listeners hear a change unless notify is false.
  void SetIsOn(bool on, bool notify = true);
  // The graphic shown while on (a check mark), optional.
  void SetCheckGraphic(Graphic* g);
  void SetGroup(ToggleGroup* group);
  ToggleGroup* GetGroup() const { return group_.Get(); }
  Listeners<bool>& OnValueChanged() { return onChanged_; }
  rx::Observable<bool> OnValueChangedAsObservable() const { return stream_.AsObservable(); }

  void OnPointerClick(PointerEvent& e) override;

 protected:
  void Awake() override;
  void OnDestroy() override;

 private:
  friend class ToggleGroup;
  void Apply(bool notify);
  bool isOn_ = false;
  Ref<Graphic> check_;
  Ref<ToggleGroup> group_;
  Listeners<bool> onChanged_;
  rx::Subject<bool> stream_;
};

// At most one toggle of the group is on; with allowSwitchOff false, one always is (once any is).
class ToggleGroup : public Component {
 public:
  void SetAllowSwitchOff(bool on) { allowSwitchOff_ = on; }
  bool GetAllowSwitchOff() const { return allowSwitchOff_; }
  std::vector<Toggle*> GetToggles() const;
  Toggle* GetActiveToggle() const;

 private:
  friend class Toggle;
  void Register(Toggle& t);
  void Unregister(Toggle& t);
  void TurnedOn(Toggle& t);
  std::vector<Ref<Toggle>> toggles_;
  bool allowSwitchOff_ = false;
};

// What the on-screen keyboard of a text field reports.
enum class KeyboardStatus { Visible, Done, Canceled, LostFocus };
const char* ToString(KeyboardStatus s);

// A one-line text field: shows its text in a text graphic (or a placeholder when empty), takes
// keyboard text while focused. Focus starts on a tap or Focus(); Done (enter) ends editing with
// OnEndEdit, Canceled (escape) restores the text it had when focused, LostFocus comes from a tap
// elsewhere or Blur().
class InputField : public Selectable, public IPointerClickHandler {
 public:
  InputField() = default;
  InputField(const InputField& other);

  const std::string& GetText() const { return text_; }
  // Sets the text (capped at the character limit); OnValueChanged hears it.
  void SetText(const std::string& text);
  // Sets the text without notifying.
  void SetTextWithoutNotify(const std::string& text);
  void SetTextComponent(Text* text) { textComponent_ = text; }
  void SetPlaceholder(Graphic* placeholder) { placeholder_ = placeholder; }
  // Maximum number of characters (code points); 0 means no limit.
  void SetCharacterLimit(int limit) { limit_ = limit; }

  bool IsFocused() const { return focused_; }
  void Focus();
  // Ends editing as when focus moves elsewhere (status LostFocus).
  void Blur();
  KeyboardStatus GetKeyboardStatus() const { return status_; }

  Listeners<const std::string&>& OnValueChanged() { return onChanged_; }
  Listeners<const std::string&>& OnEndEdit() { return onEndEdit_; }
  Listeners<KeyboardStatus>& OnKeyboardStatus() { return onStatus_; }
  rx::Observable<std::string> OnValueChangedAsObservable() const { return changedStream_.AsObservable(); }
  rx::Observable<KeyboardStatus> OnKeyboardStatusAsObservable() const { return statusStream_.AsObservable(); }

  // Keyboard input (the event system calls these for the focused field).
  void Type(const std::string& utf8);
  void Backspace();
  void Submit();
  void Cancel();

  void OnPointerClick(PointerEvent& e) override;

 protected:
  void Start() override { Refresh(); }
  void OnDisable() override;

 private:
  void Refresh();
  void SetStatus(KeyboardStatus s);
  void EndFocus(KeyboardStatus s);

  std::string text_;
  std::string textAtFocus_;
  int limit_ = 0;
  bool focused_ = false;
  KeyboardStatus status_ = KeyboardStatus::Done;
  Ref<Text> textComponent_;
  Ref<Graphic> placeholder_;
  Listeners<const std::string&> onChanged_;
  Listeners<const std::string&> onEndEdit_;
  Listeners<KeyboardStatus> onStatus_;
  rx::Subject<std::string> changedStream_;
  rx::Subject<KeyboardStatus> statusStream_;
};

}  // namespace ui
