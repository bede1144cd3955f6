// The tutorial overlay: stages of pop-ups and arrows over a screen, a dimming layer whose cut-out
// leaves one element visible and tappable, and stage events bound by name to entry points of a
// script object. It knows nothing of the game: what the stages say and call is configuration
// (settings.hpp).
//
// Sections: DimLayer (the dimming layer and its cut-out), PopupModule and ArrowModule (what a
// stage shows), OverlayManager (tutorials, stages, language, events, entry points), builders of
// the default looks.
//
// Layering: the manager's node should be the last child of the screen's root, stretched over it,
// so that its dimming layer, arrows and pop-ups are drawn above the screen. The dimming layer
// takes every tap except those inside its cut-out, which reach whatever lies below (the target).
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/overlay/settings.hpp"
#include "platform/ui/image.hpp"
#include "platform/ui/node.hpp"
#include "platform/ui/text.hpp"
#include "platform/ui/widgets.hpp"

namespace overlay {

// ---------------------------------------------------------------------------------------------
// DimLayer: a full-screen image that swallows taps, with a cut-out (ui::Unmask) on a child.

class DimLayer : public ui::Component {
 public:
  ui::Ref<ui::Unmask> CutOut;  // on the child "CutOut"; hidden until shown

  void Show() { GetNode().SetActive(true); }
  void Hide() { GetNode().SetActive(false); }
  bool IsShown() const { return GetNode().IsActiveSelf(); }
  void ShowCutOut();
  void HideCutOut();
  bool IsCutOutShown() const;
  // Fits the cut-out over target's rectangle and keeps it there while target moves.
  void FitCutOut(ui::Node& target);
  // The element the cut-out follows, or null.
  ui::Node* GetCutOutTarget() const;
};

// ---------------------------------------------------------------------------------------------
// PopupModule: one pop-up of a stage: title, message and an optional button.

class PopupModule : public ui::Component {
 public:
  ui::Ref<ui::Text> TitleText;
  ui::Ref<ui::Text> MessageText;
  ui::Ref<ui::Node> ButtonArea;  // shown only when the settings ask for a button
  ui::Ref<ui::Button> Button;
  ui::Ref<ui::Text> ButtonLabelText;

  // Shows the pop-up with these settings in that language.
  virtual void Activate(const PopupSettings& settings, int language);
  void Deactivate() { GetNode().SetActive(false); }
  const PopupSettings* GetSettings() const { return active_ ? &settings_ : nullptr; }

 private:
  PopupSettings settings_;
  bool active_ = false;
};

// ---------------------------------------------------------------------------------------------
// ArrowModule: an arrow beside a target element, pointing at it and bobbing gently.

class ArrowModule : public ui::Component {
 public:
  // Shows the arrow on the given side of target (null: hidden until a target is set; the
  // manager keeps looking for the settings' target path until it appears).
  virtual void Activate(const ArrowSettings& settings, ui::Node* target);
  void Deactivate();
  // The element the arrow points at (null when none).
  ui::Node* GetTarget() const { return target_.Get(); }
  // Points the arrow at another element (null hides it); the settings' path is no longer looked for.
  void SetTarget(ui::Node* target);
  // The settings' target path while it has not been found yet (empty otherwise).
  const std::string& GetPendingPath() const { return pendingPath_; }
  ArrowSide GetSide() const { return side_; }
  // Distance between the arrow's tip and the target's edge.
  float Gap = 12;

 protected:
  void LateUpdate(double dt) override;

 private:
  void Place();
  ui::Ref<ui::Node> target_;
  std::string pendingPath_;
  ArrowSide side_ = ArrowSide::Top;
  double time_ = 0;
};

// ---------------------------------------------------------------------------------------------
// OverlayManager: runs the tutorials of the settings, one stage at a time.

class OverlayManager : public ui::Component {
 public:
  using EntryPoint = std::function<void()>;
  using PopupFactory = std::function<PopupModule&(ui::Node& parent)>;
  using ArrowFactory = std::function<ArrowModule&(ui::Node& parent)>;

  // --- configuration (before Start)
  void SetSettings(OverlaySettings settings) { settings_ = std::move(settings); }
  const OverlaySettings& GetSettings() const { return settings_; }
  // Binds the entry point `name` of the script object to fn (stages call it by that name).
  void BindEntryPoint(const std::string& name, EntryPoint fn) { entryPoints_[name] = std::move(fn); }
  std::vector<std::string> GetEntryPointNames() const;
  // The tutorial started when the manager starts; -1: none.
  void SetBeginWith(int number) { beginWith_ = number; }
  int GetBeginWith() const { return beginWith_; }
  // How pop-ups and arrows are made (defaults: the plain looks below).
  void SetPopupFactory(PopupFactory factory) { popupFactory_ = std::move(factory); }
  void SetArrowFactory(ArrowFactory factory) { arrowFactory_ = std::move(factory); }
  // The dimming layer; the manager hides it when a tutorial ends. May stay null.
  void SetDimLayer(DimLayer* layer) { dimLayer_ = layer; }
  DimLayer* GetDimLayer() const { return dimLayer_.Get(); }

  // --- language: an index into the settings' Languages
  void SetLanguage(int index);
  int GetLanguage() const { return language_; }

  // --- running
  // Starts tutorial `number` at its first stage (ending the one that runs). A number without a
  // tutorial is logged and ignored.
  void StartTutorial(int number);
  // The running tutorial and stage (-1 when none).
  int GetActiveTutorial() const { return tutorial_; }
  int GetActiveStageIndex() const { return stage_; }
  const StageSettings* GetActiveStage() const;
  // The pop-up and arrow modules of the active stage, in the stage's order.
  std::vector<PopupModule*> GetActivePopups() const;
  std::vector<ArrowModule*> GetActiveArrows() const;
  // Moves on when the active stage waits for this event; otherwise nothing happens.
  void RaiseEvent(const std::string& name);
  // Ends the active stage and starts the next (past the last, the tutorial ends).
  void Next();
  // Called after a stage has started (tutorial, stage) and when a tutorial has ended (tutorial).
  ui::Listeners<int, int>& OnStageStarted() { return onStageStarted_; }
  ui::Listeners<int>& OnTutorialEnded() { return onTutorialEnded_; }
  // Called with the arrow's index when an arrow's target appeared after its stage started
  // (it was hidden or not yet built then).
  ui::Listeners<std::size_t>& OnArrowTargetFound() { return onArrowTargetFound_; }

 protected:
  void Awake() override;
  void Start() override;
  void LateUpdate(double dt) override;

 private:
  void EnterStage();
  void ExitStage();
  void Call(const std::vector<std::string>& names, const char* when);
  void BindTapTarget();
  void UnbindTapTarget();
  PopupModule& PopupAt(std::size_t index);
  ArrowModule& ArrowAt(std::size_t index);
  void OnPopupButton(std::size_t index);

  OverlaySettings settings_;
  std::map<std::string, EntryPoint> entryPoints_;
  int beginWith_ = 0;
  int language_ = 0;
  int tutorial_ = -1;
  int stage_ = -1;
  PopupFactory popupFactory_;
  ArrowFactory arrowFactory_;
  ui::Ref<DimLayer> dimLayer_;
  ui::Ref<ui::Node> popupRoot_;
  ui::Ref<ui::Node> arrowRoot_;
  std::vector<ui::Ref<PopupModule>> popups_;
  std::vector<ui::Ref<ArrowModule>> arrows_;
  std::size_t popupsShown_ = 0;
  std::size_t arrowsShown_ = 0;
  ui::Ref<ui::Button> tapButton_;
  ui::Listeners<>::Id tapListener_ = 0;
  bool entering_ = false;  // a stage's entry points are running
  bool exiting_ = false;   // a stage's exit entry points are running
  int pendingNext_ = 0;    // Next() calls made while they ran
  ui::Listeners<int, int> onStageStarted_;
  ui::Listeners<int> onTutorialEnded_;
  ui::Listeners<std::size_t> onArrowTargetFound_;
};

// ---------------------------------------------------------------------------------------------
// Builders of the default looks (used unless a screen brings its own).

struct Look {
  ui::Color Dim{0, 0, 0, 0.6f};
  ui::Color PopupBackground{1, 1, 1, 0.96f};
  ui::Color PopupOutline{0.3f, 0.3f, 0.3f, 1};
  ui::Color TitleColor{0.1f, 0.1f, 0.1f, 1};
  ui::Color MessageColor{0.2f, 0.2f, 0.2f, 1};
  ui::Color ButtonColor{0.3f, 0.5f, 0.9f, 1};
  ui::Color ButtonLabelColor{1, 1, 1, 1};
  ui::Color ArrowColor{1, 0.85f, 0.2f, 1};
  // A frame drawn just outside the cut-out, so the element to tap stands out (width 0: none).
  ui::Color CutOutFrame{1, 0.85f, 0.2f, 1};
  float CutOutFrameWidth = 6;
  std::string ArrowSprite;  // a picture pointing down; empty: a plain marker
  ui::Vec2 PopupSize{920, 460};
};

// A dimming layer of type T (a DimLayer) stretched over parent, hidden, with its cut-out.
template <class T = DimLayer>
T& BuildDimLayer(ui::Node& parent, const Look& look = {}, const std::string& name = "DimLayer");
// A pop-up of type T (a PopupModule) under parent, hidden.
template <class T = PopupModule>
T& BuildPopup(ui::Node& parent, const Look& look = {}, const std::string& name = "Popup");
// An arrow of type T (an ArrowModule) under parent, hidden.
template <class T = ArrowModule>
T& BuildArrow(ui::Node& parent, const Look& look = {}, const std::string& name = "Arrow");

// The parts shared by the builders (they add components to the given nodes).
void BuildDimLayerParts(DimLayer& layer, const Look& look);
void BuildPopupParts(PopupModule& popup, const Look& look);
void BuildArrowParts(ArrowModule& arrow, const Look& look);

template <class T>
T& BuildDimLayer(ui::Node& parent, const Look& look, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  T& layer = node.AddComponent<T>();
  BuildDimLayerParts(layer, look);
  return layer;
}

template <class T>
T& BuildPopup(ui::Node& parent, const Look& look, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  T& popup = node.AddComponent<T>();
  BuildPopupParts(popup, look);
  return popup;
}

template <class T>
T& BuildArrow(ui::Node& parent, const Look& look, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  T& arrow = node.AddComponent<T>();
  BuildArrowParts(arrow, look);
  return arrow;
}

}  // namespace overlay
