// The stage: the current screen's tree and the tree of objects kept across screens, the
// registry of screens by name, and the per-frame lifecycle of components.
//
// A frame (driven by ui::App::Frame, or by a test) runs, in order:
//   BeginFrame      Start of every component that has not started yet
//   Update(dt)      Update of every active component, in creation order
//   (the app advances rx::MainLoop here: timers, posted work, tweens)
//   LateUpdate(dt)  LateUpdate of every active component (scroll views, layout followers)
//   EndFrame        deferred destructions, then a requested screen change
// Errors escaping a component's hook are reported to rx::MainLoop's error handler with the
// hook and the node's path, and the frame goes on.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/ui/node.hpp"

namespace ui {

class CloneScope;

class Stage {
 public:
  // A function that builds a screen's objects and components under the screen's root.
  using ScreenBuilder = std::function<void(Node& root)>;

  explicit Stage(Vec2 designSize = {1080, 1920});
  ~Stage();
  Stage(const Stage&) = delete;
  Stage& operator=(const Stage&) = delete;

  // The stage of the running app (the most recently created one that is still alive), or null.
  static Stage* Current();

  // --- screens
  void RegisterScreen(const std::string& name, ScreenBuilder builder);
  bool HasScreen(const std::string& name) const;
  // Replaces the current screen with a new copy of the named one. Inside a frame the change
  // happens at the end of that frame; outside a frame at once. An unknown name logs an error
  // and changes nothing.
  void LoadScreen(const std::string& name);
  const std::string& GetScreenName() const { return screenName_; }
  std::optional<std::string> GetPendingScreen() const { return pendingScreen_; }
  // Number of screens loaded so far (tests).
  int GetScreenLoads() const { return screenLoads_; }
  Node& GetScreenRoot() const { return *screenRoot_; }
  // Root of the objects that survive screen changes (drawn above the screen).
  Node& GetPersistentRoot() const { return *persistentRoot_; }
  // Marks an object to survive screen changes: moves it under the persistent root, keeping
  // its world position. Does nothing for an object already kept.
  void KeepAcrossScreens(Node& node);
  bool IsKeptAcrossScreens(const Node& node) const;

  // --- finding
  // An object of the current screen (then of the kept objects) by name, depth first, or by a
  // path of names when the text holds '/'. Only active objects unless includeInactive.
  Node* FindObject(std::string_view nameOrPath, bool includeInactive = false) const;
  // The first component of type T in the current screen, then among the kept objects.
  template <class T>
  T* FindComponent(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> FindComponents(bool includeInactive = false) const;

  // --- copies
  // Makes a copy of a node and its subtree (components included, via their copy
  // constructors) as the last child of parent. The copy keeps the template's local rectangle
  // and shown state unless keepWorldPosition, which keeps its world position instead. Its
  // components awake once the whole copy exists (if it is active). Throws std::logic_error
  // naming the component that cannot be copied.
  Node& Instantiate(const Node& original, Node& parent, bool keepWorldPosition = false);

  // --- frame
  void BeginFrame();
  void Update(double dt);
  void LateUpdate(double dt);
  void EndFrame();
  bool InFrame() const { return inFrame_; }
  std::uint64_t GetFrameCount() const { return frameCount_; }

  // --- change tracking (renderer and layout)
  Vec2 GetDesignSize() const { return designSize_; }
  void SetDesignSize(Vec2 size);
  std::uint64_t GetTransformEpoch() const { return transformEpoch_; }
  std::uint64_t GetVisualEpoch() const { return visualEpoch_; }
  void MarkTransformChanged() {
    ++transformEpoch_;
    ++visualEpoch_;
  }
  void MarkVisualChanged() { ++visualEpoch_; }

  // Reports a failure of user code to the main loop's error handler ("what" names the code).
  static void ReportError(const std::string& what, std::exception_ptr error);
  // Runs fn, reporting instead of propagating what it throws. Returns false on failure.
  static bool Guard(const std::string& what, const std::function<void()>& fn);

 private:
  friend class Node;
  friend class Component;
  friend class CloneScope;

  std::unique_ptr<Node> MakeRoot(std::string name);
  void Register(Component& c);
  void Unregister(Component& c);
  void BeginBatch() { ++batchDepth_; }
  void EndBatch();
  void AwakeAndEnable(Component& c);
  void CallHook(Component& c, const char* hook, void (Component::*fn)());
  void DeliverActivation(Node& root, bool nowActive);
  void DestroyNow(Node& node);
  void RunDestroyHooks(Node& node);
  void FlushDestroyed();
  void DoLoadScreen(const std::string& name);
  void Compact();
  void CopyTree(const Node& original, Node& copy, CloneScope& scope);

  Vec2 designSize_;
  std::map<std::string, ScreenBuilder> screens_;
  std::unique_ptr<Node> screenRoot_;
  std::unique_ptr<Node> persistentRoot_;
  std::string screenName_;
  std::optional<std::string> pendingScreen_;
  int screenLoads_ = 0;

  std::vector<Component*> components_;  // creation order; null where destroyed
  std::size_t liveComponents_ = 0;
  std::uint64_t nextOrder_ = 1;
  std::vector<Component*> batch_;
  int batchDepth_ = 0;
  std::vector<std::pair<Node*, tween::Liveness>> destroyNodePtrs_;
  std::vector<std::pair<Component*, tween::Liveness>> destroyComponents_;

  bool inFrame_ = false;
  bool loading_ = false;  // a screen is being torn down or built
  std::uint64_t frameCount_ = 0;
  std::uint64_t transformEpoch_ = 1;
  std::uint64_t visualEpoch_ = 1;
  Stage* previousCurrent_ = nullptr;
};

template <class T>
T* Stage::FindComponent(bool includeInactive) const {
  if (T* t = screenRoot_->GetComponentInChildren<T>(includeInactive)) return t;
  return persistentRoot_->GetComponentInChildren<T>(includeInactive);
}

template <class T>
std::vector<T*> Stage::FindComponents(bool includeInactive) const {
  auto out = screenRoot_->GetComponentsInChildren<T>(includeInactive);
  auto kept = persistentRoot_->GetComponentsInChildren<T>(includeInactive);
  out.insert(out.end(), kept.begin(), kept.end());
  return out;
}

}  // namespace ui
