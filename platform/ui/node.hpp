// The scene tree: nodes with a rectangle transform, components with a fixed lifecycle, and
// references that survive copying a template.
//
// Sections: Ref (safe references), Component (lifecycle hooks), Node (tree, rectangle,
// transform, components).
//
// Rectangle model: each node has anchors (minimum and maximum, as fractions of the parent's
// rectangle), a pivot (fraction of its own rectangle), an anchored position (offset of the pivot
// from the anchor reference point) and a size delta (size beyond the anchored span). World space
// is the design canvas: x right, y up, origin at its bottom-left corner.
//
// Ownership: a parent owns its children and a node owns its components; a child knows its
// parent without owning it. Destroy() is deferred to the end of the frame, so the tree never
// changes under a walk.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/tween/target.hpp"
#include "platform/ui/math.hpp"

namespace ui {

class Component;
class Node;
class Stage;
class Graphic;

// Readable name of a type ("ui::Button").
std::string Demangle(const std::type_info& type);

// ---------------------------------------------------------------------------------------------
// Ref: a reference to a node or a component that reads as null once its target is destroyed.
// When a template is copied, references between objects inside the template are redirected to
// the matching objects of the copy; references to objects outside stay as they are.

class RefBase {
 public:
  RefBase() = default;
  RefBase(const RefBase& other);
  RefBase& operator=(const RefBase& other);
  ~RefBase();

 protected:
  void SetNode(Node* n);
  void SetComponent(Component* c);
  Node* LiveNode() const { return alive_.expired() ? nullptr : node_; }
  Component* LiveComponent() const { return alive_.expired() ? nullptr : component_; }

 private:
  friend class CloneScope;
  void Remap();
  Node* node_ = nullptr;
  Component* component_ = nullptr;
  tween::Liveness alive_;
};

template <class T>
class Ref : public RefBase {
  static constexpr bool kIsNode = std::is_same_v<T, Node>;

 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* p) { Set(p); }
  Ref(T& p) { Set(&p); }
  Ref& operator=(T* p) {
    Set(p);
    return *this;
  }
  Ref& operator=(T& p) {
    Set(&p);
    return *this;
  }

  T* Get() const {
    if constexpr (kIsNode) {
      return LiveNode();
    } else {
      return static_cast<T*>(LiveComponent());
    }
  }
  // Throws std::logic_error naming the type when the reference is empty or its target is gone.
  T& operator*() const { return Checked(); }
  T* operator->() const { return &Checked(); }
  explicit operator bool() const { return Get() != nullptr; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.Get() == b.Get(); }
  friend bool operator==(const Ref& a, const T* b) { return a.Get() == b; }

 private:
  void Set(T* p) {
    static_assert(kIsNode || std::is_base_of_v<Component, T>, "Ref<T> holds a Node or a Component");
    if constexpr (kIsNode) {
      SetNode(p);
    } else {
      SetComponent(p);
    }
  }
  T& Checked() const;
};

[[noreturn]] void ThrowDeadRef(const std::type_info& type);

template <class T>
T& Ref<T>::Checked() const {
  T* p = Get();
  if (!p) ThrowDeadRef(typeid(T));
  return *p;
}

// ---------------------------------------------------------------------------------------------
// Component: behaviour and looks attached to a node.
//
// Lifecycle, always in this order for one component:
//   Awake      once, when the component exists and its node is first active in the hierarchy
//              (for a screen being built or a template being copied: after the whole screen or
//              copy exists, in creation order);
//   OnEnable   each time it becomes enabled and active in the hierarchy (right after Awake too);
//   Start      once, at the start of the first frame in which it is enabled and active;
//   Update     every frame while enabled and active, in creation order; then LateUpdate;
//   OnDisable  each time it stops being enabled and active (also before OnDestroy);
//   OnDestroy  once, when it is destroyed with its node or its screen (only if it had awoken).
// Components copy with their copy constructor when a template is copied; use Ref<T> for
// references to other objects so that the copy points at its own parts.

class Component : public virtual tween::Target {
 public:
  ~Component() override;
  Component& operator=(const Component&) = delete;

  Node& GetNode() const { return *node_; }
  // False only inside the component's own constructor.
  bool IsAttached() const { return node_ != nullptr; }
  Stage& GetStage() const;
  bool IsEnabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled, and its node active in the hierarchy.
  bool IsActiveAndEnabled() const;
  // Removes this component at the end of the frame.
  void Destroy();
  bool IsDestroyPending() const { return destroyPending_; }
  // "Type on 'Screen/Path/Of/Node'", for log lines and error messages.
  std::string Describe() const;
  std::string TypeName() const { return Demangle(typeid(*this)); }
  tween::Liveness TweenLiveness() const override { return anchor_.Token(); }

 protected:
  Component() = default;
  Component(const Component& other) : tween::Target(other), enabled_(other.enabled_) {}

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update(double /*dt*/) {}
  virtual void LateUpdate(double /*dt*/) {}
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  // Runs just before Awake; for base classes that must act first (singletons).
  virtual void BeforeAwake() {}
  // Called when the node's rectangle or transform changed (layout, graphics caching).
  virtual void OnTransformChanged() {}

 private:
  friend class Node;
  friend class Stage;
  using Cloner = std::unique_ptr<Component> (*)(const Component&);

  Node* node_ = nullptr;
  Cloner cloner_ = nullptr;
  std::uint64_t order_ = 0;
  std::size_t slot_ = 0;  // index in the stage's component list
  bool enabled_ = true;
  bool awoken_ = false;
  bool enabledCalled_ = false;  // OnEnable delivered and OnDisable not yet
  bool started_ = false;
  bool destroyPending_ = false;
  bool deferredAwake_ = false;  // created inside a batch that has not ended yet
  tween::LivenessAnchor anchor_;
};

// ---------------------------------------------------------------------------------------------
// Node: one object of the scene tree.

class Node final : public tween::TransformTarget {
 public:
  ~Node() override;
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // --- identity and tree
  const std::string& GetName() const { return name_; }
  void SetName(std::string name);
  // "Screen/Panel/Button": names from the root down.
  std::string GetPath() const;
  Node* GetParent() const { return parent_; }
  Stage& GetStage() const { return *stage_; }
  // Creates a child at the end of the children (drawn last, on top).
  Node& AddChild(std::string name);
  std::size_t GetChildCount() const { return children_.size(); }
  Node& GetChild(std::size_t index) const;
  // A descendant by a relative path of names, "Panel/Button"; "Cell[2]" is the third child
  // named Cell. Null when absent.
  Node* Find(std::string_view path) const;
  // Moves this node under parent, at the end of its children. With keepWorldPosition the node
  // stays where it is on screen, otherwise its anchored position is kept. Throws
  // std::logic_error (naming both paths) for a move into its own subtree or to another stage.
  void SetParent(Node& parent, bool keepWorldPosition = true);
  // Position among the siblings: 0 is drawn first (at the back).
  int GetSiblingIndex() const;
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling();
  bool IsAncestorOf(const Node& other) const;

  // --- shown or hidden
  bool IsActiveSelf() const { return activeSelf_; }
  bool IsActiveInHierarchy() const;
  void SetActive(bool active);

  // --- rectangle
  Vec2 GetAnchorMin() const { return anchorMin_; }
  Vec2 GetAnchorMax() const { return anchorMax_; }
  void SetAnchorMin(Vec2 v);
  void SetAnchorMax(Vec2 v);
  void SetAnchors(Vec2 min, Vec2 max);
  Vec2 GetPivot() const { return pivot_; }
  void SetPivot(Vec2 v);
  Vec2 GetAnchoredPosition() const { return anchoredPosition_; }
  void SetAnchoredPosition(Vec2 v);
  Vec2 GetSizeDelta() const { return sizeDelta_; }
  void SetSizeDelta(Vec2 v);
  // The rectangle's size; SetSize keeps the anchors and changes the size delta.
  Vec2 GetSize() const;
  void SetSize(Vec2 size);
  // The rectangle in the node's own space (relative to its pivot).
  Rect GetRect() const;
  // Sets the anchored position and the rectangle's size, keeping anchors and pivot.
  void Place(Vec2 anchoredPosition, Vec2 size);
  // Stretches over the parent with the given insets (left, bottom, right, top).
  void Stretch(float left = 0, float bottom = 0, float right = 0, float top = 0);

  // --- transform (positions of the pivot)
  Vec3 GetPosition() const override;
  void SetPosition(const Vec3& world) override;
  Vec3 GetLocalPosition() const override;
  void SetLocalPosition(const Vec3& local) override;
  Vec3 GetLocalScale() const override { return scale_; }
  void SetLocalScale(const Vec3& scale) override;
  Vec3 GetLocalEulerAngles() const override { return euler_; }
  void SetLocalEulerAngles(const Vec3& degrees) override;
  tween::Liveness TweenLiveness() const override { return anchor_.Token(); }

  // From the node's own space (relative to its pivot) to world space, and back.
  const Affine& GetWorldMatrix() const;
  Vec3 LocalToWorld(Vec3 p) const { return GetWorldMatrix().Apply(p); }
  Vec2 WorldToLocal(Vec2 world) const;
  // The rectangle's corners in world space: bottom-left, top-left, top-right, bottom-right.
  void GetWorldCorners(Vec3 out[4]) const;
  // The smallest axis-aligned world rectangle holding the four corners.
  Rect GetWorldBounds() const;
  // True when the node's front faces away from the viewer: turned past the edge-on point about
  // a screen-plane axis (a card at (0, 180, 0)), or mirrored by a negative scale.
  bool IsShowingBack() const { return GetWorldMatrix().PlaneDeterminant() < 0; }
  // Lossy scale in world space (x and y lengths of the transformed unit axes).
  Vec2 GetWorldScale() const;

  // --- components
  // Adds a component built with args. Its Awake and OnEnable run at once when the node is
  // active and no screen build or copy is in progress.
  template <class T, class... Args>
  T& AddComponent(Args&&... args);
  template <class T>
  T* GetComponent() const;
  template <class T>
  std::vector<T*> GetComponents() const;
  // Searches this node and its descendants depth first.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  std::vector<T*> GetComponentsInChildren(bool includeInactive = false) const;
  // Searches this node and its ancestors.
  template <class T>
  T* GetComponentInParent() const;
  const std::vector<std::unique_ptr<Component>>& GetComponentList() const { return components_; }
  // The node's graphic (image, text...), at most one per node.
  Graphic* GetGraphic() const { return graphic_; }

  // --- destruction
  // Destroys the node and its subtree at the end of the frame.
  void Destroy();
  bool IsDestroyPending() const { return destroyPending_; }

 private:
  friend class Stage;
  friend class Component;
  friend class CloneScope;
  friend class Graphic;

  Node(Stage& stage, Node* parent, std::string name);

  void AttachComponent(std::unique_ptr<Component> c, Component::Cloner cloner);
  void Touch();  // transform or rectangle changed
  void TouchVisual();
  struct Cache {
    std::uint64_t epoch = ~0ull;
    Vec2 size;
    Vec3 localPosition;
    Affine world;
  };
  const Cache& Cached() const;
  // The parent's rectangle in the parent's own space (the canvas for a root).
  Rect ParentRect() const;
  Vec2 AnchorReference(const Rect& parentRect) const;
  void NotifyActivation(bool nowActive);
  void CollectInOrder(std::vector<Node*>& out, bool includeInactive) const;
  template <class T>
  void CollectComponents(std::vector<T*>& out, bool includeInactive, bool firstOnly) const;

  Stage* stage_;
  Node* parent_;
  std::string name_;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;
  Graphic* graphic_ = nullptr;

  Vec2 anchorMin_{0.5f, 0.5f};
  Vec2 anchorMax_{0.5f, 0.5f};
  Vec2 pivot_{0.5f, 0.5f};
  Vec2 anchoredPosition_{};
  float positionZ_ = 0;
  Vec2 sizeDelta_{100, 100};
  Vec3 scale_{1, 1, 1};
  Vec3 euler_{0, 0, 0};
  bool activeSelf_ = true;
  bool destroyPending_ = false;
  mutable Cache cache_;
  tween::LivenessAnchor anchor_;
};

// ---------------------------------------------------------------------------------------------
// Template definitions.

template <class T, class... Args>
T& Node::AddComponent(Args&&... args) {
  static_assert(std::is_base_of_v<Component, T>, "AddComponent<T>: T must derive from ui::Component");
  auto owned = std::make_unique<T>(std::forward<Args>(args)...);
  T& ref = *owned;
  Component::Cloner cloner = nullptr;
  if constexpr (std::is_copy_constructible_v<T>) {
    cloner = [](const Component& c) -> std::unique_ptr<Component> {
      return std::make_unique<T>(static_cast<const T&>(c));
    };
  }
  AttachComponent(std::move(owned), cloner);
  return ref;
}

template <class T>
T* Node::GetComponent() const {
  for (const auto& c : components_) {
    if (c->IsDestroyPending()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  }
  return nullptr;
}

template <class T>
std::vector<T*> Node::GetComponents() const {
  std::vector<T*> out;
  for (const auto& c : components_) {
    if (c->IsDestroyPending()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
  }
  return out;
}

template <class T>
void Node::CollectComponents(std::vector<T*>& out, bool includeInactive, bool firstOnly) const {
  if (!includeInactive && !activeSelf_) return;
  for (const auto& c : components_) {
    if (c->IsDestroyPending()) continue;
    if (auto* t = dynamic_cast<T*>(c.get())) {
      out.push_back(t);
      if (firstOnly) return;
    }
  }
  for (const auto& child : children_) {
    child->CollectComponents(out, includeInactive, firstOnly);
    if (firstOnly && !out.empty()) return;
  }
}

template <class T>
T* Node::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !IsActiveInHierarchy()) return nullptr;
  std::vector<T*> out;
  CollectComponents(out, includeInactive, true);
  return out.empty() ? nullptr : out.front();
}

template <class T>
std::vector<T*> Node::GetComponentsInChildren(bool includeInactive) const {
  std::vector<T*> out;
  if (!includeInactive && !IsActiveInHierarchy()) return out;
  CollectComponents(out, includeInactive, false);
  return out;
}

template <class T>
T* Node::GetComponentInParent() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (T* t = n->GetComponent<T>()) return t;
  }
  return nullptr;
}

}  // namespace ui
