// Scene nodes: tree operations, the rectangle transform and component attachment.
#include "platform/ui/node.hpp"

#include <cxxabi.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <unordered_set>

#include "platform/ui/clone.hpp"
#include "platform/ui/graphic.hpp"
#include "platform/ui/stage.hpp"

namespace ui {

// Keeps the scene tree: nodes own their children and components, derive their rectangles and
// matrices from the parent, and pass activation and component hooks to the stage. Setters store
// local values and call Touch, which marks transforms as changed on the stage; the getters then
// recompute through Cached when next asked. Destroy calls just queue the object with the stage, so
// it outlives the call. References to nodes and components carry a liveness token and can be
// redirected to copies while a clone scope is active.
std::string Demangle(const std::type_info& type) {
  int status = 0;
  char* name = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  std::string out = (status == 0 && name) ? name : type.name();
  // The demangler allocates its result with malloc, so it is freed here after being copied into a
  // string; on failure the pointer is null, which free accepts.
  std::free(name);
  return out;
}

void ThrowDeadRef(const std::type_info& type) {
  throw std::logic_error("reference to a " + Demangle(type) + " that is empty or destroyed");
}

// --- RefBase ----------------------------------------------------------------------------------

RefBase::RefBase(const RefBase& other)
    : node_(other.node_), component_(other.component_), alive_(other.alive_) {
  if (CloneScope* scope = CloneScope::Active()) scope->Track(this);
}

RefBase::~RefBase() {
  // The scope tracks references by address, so one that dies while a scope is active must be taken
  // out or the scope would keep a dangling pointer.
  if (CloneScope* scope = CloneScope::Active()) scope->Untrack(this);
}

RefBase& RefBase::operator=(const RefBase& other) {
  node_ = other.node_;
  component_ = other.component_;
  alive_ = other.alive_;
  if (CloneScope* scope = CloneScope::Active()) scope->Track(this);
  return *this;
}

// A reference points to a node or to a component, never both, so each setter clears the other
// pointer. The liveness token is taken from the new target; null leaves a default token.
void RefBase::SetNode(Node* n) {
  node_ = n;
  component_ = nullptr;
  alive_ = n ? n->TweenLiveness() : tween::Liveness{};
}

void RefBase::SetComponent(Component* c) {
  node_ = nullptr;
  component_ = c;
  alive_ = c ? c->TweenLiveness() : tween::Liveness{};
}

// Redirects the reference to the copy of its target. When the scope has no copy of that target, or
// no scope is active, the reference stays as it is.
void RefBase::Remap() {
  CloneScope* scope = CloneScope::Active();
  if (!scope) return;
  if (node_) {
    if (Node* copy = scope->CopyOf(node_)) SetNode(copy);
  } else if (component_) {
    if (Component* copy = scope->CopyOf(component_)) SetComponent(copy);
  }
}

// --- Component ----------------------------------------------------------------------------------

Component::~Component() {
  // node_ stays null until AttachComponent accepts the component, so one that was rejected has
  // nothing to unregister. For an attached one the node must still be alive here, which holds
  // because the node's destructor removes its components in its body.
  if (node_) node_->stage_->Unregister(*this);
}

Stage& Component::GetStage() const { return node_->GetStage(); }

bool Component::IsActiveAndEnabled() const { return enabled_ && node_ && node_->IsActiveInHierarchy(); }

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  node_->TouchVisual();
  // Before the component has awoken, or while its awakening is deferred by a batch, just the flag
  // changes and no hook runs.
  if (!awoken_ || deferredAwake_) return;
  Stage& stage = *node_->stage_;
  if (enabled && !enabledCalled_ && node_->IsActiveInHierarchy()) {
    // enabledCalled_ keeps OnEnable and OnDisable in pairs. It is set before the hook runs, so an
    // OnEnable that disables its own component still gets the matching OnDisable.
    enabledCalled_ = true;
    stage.CallHook(*this, "OnEnable", &Component::OnEnable);
  } else if (!enabled && enabledCalled_) {
    enabledCalled_ = false;
    stage.CallHook(*this, "OnDisable", &Component::OnDisable);
  }
}

void Component::Destroy() {
  if (destroyPending_ || !node_) return;
  destroyPending_ = true;
  // The component stays attached until the stage handles the queue. Its liveness token is queued
  // beside the raw pointer because the node may be destroyed, with its components, before then.
  node_->stage_->destroyComponents_.emplace_back(this, TweenLiveness());
  node_->TouchVisual();
}

std::string Component::Describe() const {
  return TypeName() + " on '" + (node_ ? node_->GetPath() : std::string("(detached)")) + "'";
}

// --- Node: tree -----------------------------------------------------------------------------------

Node::Node(Stage& stage, Node* parent, std::string name)
    : stage_(&stage), parent_(parent), name_(std::move(name)) {}

Node::~Node() {
  // Children first, then components in reverse order of addition.
  children_.clear();
  // graphic_ points into components_ without owning anything, so it is cleared before the
  // components go.
  graphic_ = nullptr;
  while (!components_.empty()) components_.pop_back();
}

void Node::SetName(std::string name) {
  name_ = std::move(name);
  stage_->MarkVisualChanged();
}

std::string Node::GetPath() const {
  std::vector<const Node*> chain;
  for (const Node* n = this; n; n = n->parent_) chain.push_back(n);
  std::string path;
  for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
    if (!path.empty()) path += '/';
    path += (*it)->name_;
  }
  return path;
}

Node& Node::AddChild(std::string name) {
  // Nodes are held by pointer, so references to earlier children stay valid when the vector grows.
  children_.push_back(std::unique_ptr<Node>(new Node(*stage_, this, std::move(name))));
  stage_->MarkTransformChanged();
  return *children_.back();
}

Node& Node::GetChild(std::size_t index) const {
  if (index >= children_.size()) {
    throw std::out_of_range("'" + GetPath() + "' has " + std::to_string(children_.size()) +
                            " children, no child " + std::to_string(index));
  }
  return *children_[index];
}

// Walks down from this node by child name, hidden children included. "Row[2]/Icon" means the Icon
// under the third child named Row; without an index the first match is taken. Empty parts are
// skipped, so "A//B" equals "A/B", and an empty path returns this node. A part without a match
// gives null.
Node* Node::Find(std::string_view path) const {
  const Node* current = this;
  while (!path.empty() && current) {
    std::size_t slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    if (part.empty()) continue;
    std::size_t wanted = 0;
    if (part.back() == ']') {
      std::size_t open = part.rfind('[');
      if (open != std::string_view::npos) {
        std::string digits(part.substr(open + 1, part.size() - open - 2));
        // Only a suffix made up of digits counts as an index; "Item[x]" is looked up as a plain
        // name.
        if (!digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos) {
          wanted = static_cast<std::size_t>(std::stoul(digits));
          part = part.substr(0, open);
        }
      }
    }
    const Node* next = nullptr;
    std::size_t seen = 0;
    for (const auto& child : current->children_) {
      // seen advances only on a name match, so the index counts children of the same name, not all
      // siblings.
      if (child->name_ == part && seen++ == wanted) {
        next = child.get();
        break;
      }
    }
    current = next;
  }
  return const_cast<Node*>(current);
}

bool Node::IsAncestorOf(const Node& other) const {
  for (const Node* n = other.parent_; n; n = n->parent_) {
    if (n == this) return true;
  }
  return false;
}

void Node::SetParent(Node& parent, bool keepWorldPosition) {
  if (parent_ == &parent) return;
  if (!parent_) throw std::logic_error("Can't move the root '" + GetPath() + "'");
  if (parent.stage_ != stage_) {
    throw std::logic_error("Can't add '" + name_ + "' to '" + parent.GetPath() +
                           "': they belong to different stages");
  }
  // IsAncestorOf does not count a node as its own ancestor, hence the separate test. Without both,
  // the node would end up owning itself and the subtree would be cut off from the root.
  if (&parent == this || IsAncestorOf(parent)) {
    throw std::logic_error("Can't add '" + name_ + "' to '" + parent.GetPath() + "': '" + parent.name_ +
                           "' is inside '" + GetPath() + "'");
  }
  // Both values depend on the old chain of parents, so they are read before the node moves.
  const Vec3 world = GetPosition();
  const bool wasActive = IsActiveInHierarchy();
  auto& siblings = parent_->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [this](const auto& p) { return p.get() == this; });
  // Ownership is taken out of the slot first; erasing a slot that still owned the node would
  // destroy it.
  std::unique_ptr<Node> self = std::move(*it);
  siblings.erase(it);
  parent.children_.push_back(std::move(self));
  parent_ = &parent;
  // Touch must come before SetPosition, so that matrices cached under the old parent are not
  // reused. Only the position is kept: rotation and scale stay local values and can look different
  // under the new parent.
  Touch();
  if (keepWorldPosition) SetPosition(world);
  const bool nowActive = IsActiveInHierarchy();
  // Runs last, when the tree is consistent again, and only if the move changed whether the node is
  // effectively active.
  if (wasActive != nowActive) stage_->DeliverActivation(*this, nowActive);
}

int Node::GetSiblingIndex() const {
  if (!parent_) return 0;
  const auto& siblings = parent_->children_;
  for (std::size_t i = 0; i < siblings.size(); ++i) {
    if (siblings[i].get() == this) return static_cast<int>(i);
  }
  return 0;
}

void Node::SetSiblingIndex(int index) {
  if (!parent_) return;
  auto& siblings = parent_->children_;
  const int current = GetSiblingIndex();
  const int target = std::clamp(index, 0, static_cast<int>(siblings.size()) - 1);
  if (current == target) return;
  std::unique_ptr<Node> self = std::move(siblings[static_cast<std::size_t>(current)]);
  siblings.erase(siblings.begin() + current);
  // The index is the final position, counted after removal: moving A to 2 in A B C D leaves B C D,
  // then gives B C A D. The highest target equals the shortened size and appends.
  siblings.insert(siblings.begin() + target, std::move(self));
  Touch();
}

void Node::SetAsLastSibling() {
  if (parent_) SetSiblingIndex(static_cast<int>(parent_->children_.size()) - 1);
}

// --- Node: shown or hidden -------------------------------------------------------------------------

bool Node::IsActiveInHierarchy() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->activeSelf_) return false;
  }
  return true;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  // Under a hidden ancestor the effective state is false before and after, so the flag changes
  // without any activation being delivered.
  const bool was = IsActiveInHierarchy();
  activeSelf_ = active;
  Touch();
  const bool now = IsActiveInHierarchy();
  if (was != now) stage_->DeliverActivation(*this, now);
}

// Depth first, each parent before its children and siblings in order. An inactive node drops its
// whole subtree unless inactive ones are included; ancestors of the starting node are not checked.
void Node::CollectInOrder(std::vector<Node*>& out, bool includeInactive) const {
  if (!includeInactive && !activeSelf_) return;
  out.push_back(const_cast<Node*>(this));
  for (const auto& child : children_) child->CollectInOrder(out, includeInactive);
}

// --- Node: rectangle and transform ------------------------------------------------------------------

void Node::Touch() {
  stage_->MarkTransformChanged();
  // Only this node's own components are told; those of descendants get no call although their
  // world transforms may have moved too.
  for (auto& c : components_) c->OnTransformChanged();
}

void Node::TouchVisual() { stage_->MarkVisualChanged(); }

void Node::SetAnchorMin(Vec2 v) {
  if (anchorMin_ == v) return;
  anchorMin_ = v;
  Touch();
}

void Node::SetAnchorMax(Vec2 v) {
  if (anchorMax_ == v) return;
  anchorMax_ = v;
  Touch();
}

void Node::SetAnchors(Vec2 min, Vec2 max) {
  SetAnchorMin(min);
  SetAnchorMax(max);
}

void Node::SetPivot(Vec2 v) {
  if (pivot_ == v) return;
  pivot_ = v;
  Touch();
}

void Node::SetAnchoredPosition(Vec2 v) {
  if (anchoredPosition_ == v) return;
  anchoredPosition_ = v;
  Touch();
}

void Node::SetSizeDelta(Vec2 v) {
  if (sizeDelta_ == v) return;
  sizeDelta_ = v;
  Touch();
}

Vec2 Node::GetSize() const { return Cached().size; }

// Solves the size formula in Cached for the size delta. With anchors 0 to 1 in a parent 400 wide,
// a width of 300 stores -100; with equal anchors the delta is the size itself. The result is tied
// to the parent's present size, so stretched nodes still follow later changes to it.
void Node::SetSize(Vec2 size) {
  const Rect parent = ParentRect();
  SetSizeDelta(
      {size.x - (anchorMax_.x - anchorMin_.x) * parent.w, size.y - (anchorMax_.y - anchorMin_.y) * parent.h});
}

Rect Node::GetRect() const {
  const Vec2 size = GetSize();
  // The origin of local space is the pivot: a 200 by 100 node with pivot 0.5, 0.5 has the
  // rectangle -100, -50, 200, 100.
  return {-pivot_.x * size.x, -pivot_.y * size.y, size.x, size.y};
}

void Node::Place(Vec2 anchoredPosition, Vec2 size) {
  SetAnchoredPosition(anchoredPosition);
  SetSize(size);
}

void Node::Stretch(float left, float bottom, float right, float top) {
  SetAnchors({0, 0}, {1, 1});
  SetPivot({0.5f, 0.5f});
  SetSizeDelta({-(left + right), -(bottom + top)});
  // The pivot is centred, so unequal margins shift the middle by half their difference. With left
  // 10 and right 30 in a parent 400 wide, the width is 360 and the offset -10, which spans 10 to
  // 370.
  SetAnchoredPosition({(left - right) * 0.5f, (bottom - top) * 0.5f});
}

Rect Node::ParentRect() const {
  if (parent_) return parent_->GetRect();
  const Vec2 design = stage_->GetDesignSize();
  return {0, 0, design.x, design.y};
}

// Finds the point, in the parent's local space, from which the anchored position is measured. With
// stretched anchors the pivot picks the place between them; with equal anchors the pivot has no
// effect.
Vec2 Node::AnchorReference(const Rect& parentRect) const {
  const Vec2 anchor = Lerp(anchorMin_, anchorMax_, pivot_);
  return {parentRect.x + parentRect.w * anchor.x, parentRect.y + parentRect.h * anchor.y};
}

const Node::Cache& Node::Cached() const {
  const std::uint64_t epoch = stage_->GetTransformEpoch();
  // One epoch serves the whole stage, so a change to any node makes each cache stale, and nodes
  // recompute when next read. The calls for the parent's rectangle and matrix climb to the root,
  // but each ancestor is worked out once per epoch.
  if (cache_.epoch == epoch) return cache_;
  const Rect parent = ParentRect();
  Cache c;
  c.epoch = epoch;
  c.size = {(anchorMax_.x - anchorMin_.x) * parent.w + sizeDelta_.x,
            (anchorMax_.y - anchorMin_.y) * parent.h + sizeDelta_.y};
  const Vec2 ref = AnchorReference(parent);
  c.localPosition = {ref.x + anchoredPosition_.x, ref.y + anchoredPosition_.y, positionZ_};
  const Affine local = Affine::Trs(c.localPosition, euler_, scale_);
  c.world = parent_ ? parent_->GetWorldMatrix() * local : local;
  cache_ = c;
  return cache_;
}

const Affine& Node::GetWorldMatrix() const { return Cached().world; }

Vec3 Node::GetPosition() const { return GetWorldMatrix().TranslationPart(); }

void Node::SetPosition(const Vec3& world) {
  // A local position is expressed in the parent's space, so the world point goes through the
  // inverse of the parent's matrix; the root has no parent and takes it unchanged.
  SetLocalPosition(parent_ ? parent_->GetWorldMatrix().Inverse().Apply(world) : world);
}

Vec3 Node::GetLocalPosition() const { return Cached().localPosition; }

void Node::SetLocalPosition(const Vec3& local) {
  // Only the offset from the anchor reference is stored, so the node keeps following its anchors
  // when the parent's size changes. z has no anchor and is stored as given.
  const Vec2 ref = AnchorReference(ParentRect());
  const Vec2 anchored{local.x - ref.x, local.y - ref.y};
  if (anchored == anchoredPosition_ && local.z == positionZ_) return;
  anchoredPosition_ = anchored;
  positionZ_ = local.z;
  Touch();
}

void Node::SetLocalScale(const Vec3& scale) {
  if (scale == scale_) return;
  scale_ = scale;
  Touch();
}

void Node::SetLocalEulerAngles(const Vec3& degrees) {
  if (degrees == euler_) return;
  euler_ = degrees;
  Touch();
}

Vec2 Node::WorldToLocal(Vec2 world) const {
  const Affine& m = GetWorldMatrix();
  const float det = m.PlaneDeterminant();
  // A node seen edge-on or scaled to zero has no unique local point. NaN fails every comparison,
  // so Rect::Contains is false for the result.
  if (std::fabs(det) < 1e-9f) return {std::nanf(""), std::nanf("")};
  const float dx = world.x - m.m[0][3], dy = world.y - m.m[1][3];
  return {(m.m[1][1] * dx - m.m[0][1] * dy) / det, (-m.m[1][0] * dx + m.m[0][0] * dy) / det};
}

void Node::GetWorldCorners(Vec3 out[4]) const {
  const Rect r = GetRect();
  const Affine& m = GetWorldMatrix();
  // The order is bottom-left, top-left, top-right, bottom-right in the node's own axes; rotation
  // or mirroring can put them elsewhere on screen.
  out[0] = m.Apply({r.x, r.y, 0});
  out[1] = m.Apply({r.x, r.YMax(), 0});
  out[2] = m.Apply({r.XMax(), r.YMax(), 0});
  out[3] = m.Apply({r.XMax(), r.y, 0});
}

Rect Node::GetWorldBounds() const {
  Vec3 c[4];
  GetWorldCorners(c);
  float x0 = c[0].x, x1 = c[0].x, y0 = c[0].y, y1 = c[0].y;
  // Gives the upright box around the turned corners, so a 100 by 100 node rotated 45 degrees about
  // z reports about 141 by 141.
  for (const Vec3& p : c) {
    x0 = std::min(x0, p.x);
    x1 = std::max(x1, p.x);
    y0 = std::min(y0, p.y);
    y1 = std::max(y1, p.y);
  }
  return {x0, y0, x1 - x0, y1 - y0};
}

Vec2 Node::GetWorldScale() const {
  const Affine& m = GetWorldMatrix();
  // Measures the images of the unit axes in all three dimensions, so turning a node does not
  // shrink its scale: at 60 degrees about y it is still 1. Lengths are never negative, so
  // mirroring does not show.
  const Vec3 ax = m.ApplyVector({1, 0, 0}), ay = m.ApplyVector({0, 1, 0});
  return {std::sqrt(ax.x * ax.x + ax.y * ax.y + ax.z * ax.z),
          std::sqrt(ay.x * ay.x + ay.y * ay.y + ay.z * ay.z)};
}

// --- Node: components and destruction ---------------------------------------------------------------

void Node::AttachComponent(std::unique_ptr<Component> c, Component::Cloner cloner) {
  if (auto* g = dynamic_cast<Graphic*>(c.get())) {
    if (graphic_) {
      // A node has at most one graphic. The throw comes before node_ is set or anything is
      // registered, so the node is left unchanged and the rejected component is destroyed.
      throw std::logic_error("Can't add " + c->TypeName() + " to '" + GetPath() + "': it already has a " +
                             graphic_->TypeName());
    }
    graphic_ = g;
  }
  c->node_ = this;
  c->cloner_ = cloner;
  Component& ref = *c;
  components_.push_back(std::move(c));
  stage_->Register(ref);
  stage_->MarkVisualChanged();
  if (stage_->batchDepth_ > 0) {
    // In a batch the component is queued and the flag also stops SetEnabled from calling hooks
    // early. Outside one, it awakes at once if the node is effectively active; on a hidden node no
    // hook is run here.
    ref.deferredAwake_ = true;
    stage_->batch_.push_back(&ref);
  } else if (IsActiveInHierarchy()) {
    stage_->AwakeAndEnable(ref);
  }
}

void Node::Destroy() {
  if (destroyPending_) return;
  if (!parent_) throw std::logic_error("Can't destroy the root '" + GetPath() + "'");
  destroyPending_ = true;
  stage_->destroyNodePtrs_.emplace_back(this, TweenLiveness());
  stage_->MarkVisualChanged();
}

}  // namespace ui
