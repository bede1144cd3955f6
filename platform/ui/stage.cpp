// The stage: screens, kept objects, copies of templates and the component lifecycle.
#include "platform/ui/stage.hpp"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <stdexcept>

#include "platform/rx/main_loop.hpp"
#include "platform/ui/clone.hpp"
#include "platform/ui/graphic.hpp"

namespace ui {
namespace {

// A function-local static handed out by reference lets the constructor and destructor assign the
// current stage through the same call that reads it.
Stage*& CurrentStage() {
  static Stage* current = nullptr;
  return current;
}

// Hooks that run during destruction may schedule more of it, so FlushDestroyed needs a limit to
// end a chain that feeds itself.
constexpr int kMaxDestroyRounds = 64;

}  // namespace

// --- CloneScope ---------------------------------------------------------------------------------------

namespace {
thread_local CloneScope* activeScope = nullptr;
}

// Scopes nest like a stack: each saves the one active before it and the destructor puts it back. A
// copy started from within another copy therefore gets its own maps, and the outer one then
// carries on with its own.
CloneScope::CloneScope() : previous_(activeScope) { activeScope = this; }
CloneScope::~CloneScope() { activeScope = previous_; }
CloneScope* CloneScope::Active() { return activeScope; }

// Null means the node is not part of the copied subtree, which lets a caller tell references
// leaving the template from those inside it.
Node* CloneScope::CopyOf(const Node* original) const {
  auto it = nodes_.find(original);
  return it == nodes_.end() ? nullptr : it->second;
}

Component* CloneScope::CopyOf(const Component* original) const {
  auto it = components_.find(original);
  return it == components_.end() ? nullptr : it->second;
}

// Must run after the whole subtree is mapped, because a reference may point to a node copied later
// than its holder. The loop walks a snapshot, so a change to refs_ during Remap can't upset it.
void CloneScope::RemapAll() {
  std::vector<RefBase*> refs(refs_.begin(), refs_.end());
  for (RefBase* r : refs) r->Remap();
  refs_.clear();
}

// --- Stage ----------------------------------------------------------------------------------------------

Stage::Stage(Vec2 designSize) : designSize_(designSize) {
  screenRoot_ = MakeRoot("Screen");
  persistentRoot_ = MakeRoot("DontDestroyOnLoad");
  // Remembered so that the destructor can make the earlier stage current again.
  previousCurrent_ = CurrentStage();
  CurrentStage() = this;
}

Stage::~Stage() {
  // Screen objects go first, then the kept ones; every awoken component hears OnDestroy.
  RunDestroyHooks(*screenRoot_);
  // Freed only after the hooks have run, so every OnDisable and OnDestroy still finds the rest of
  // the tree in place.
  screenRoot_.reset();
  RunDestroyHooks(*persistentRoot_);
  persistentRoot_.reset();
  if (CurrentStage() == this) CurrentStage() = previousCurrent_;
}

Stage* Stage::Current() { return CurrentStage(); }

std::unique_ptr<Node> Stage::MakeRoot(std::string name) {
  std::unique_ptr<Node> root(new Node(*this, nullptr, std::move(name)));
  // Anchors from 0 to 1 with a zero size delta stretch the root instead of giving it a size of its
  // own, which is why SetDesignSize has no need to touch the roots.
  root->anchorMin_ = {0, 0};
  root->anchorMax_ = {1, 1};
  root->sizeDelta_ = {0, 0};
  MarkTransformChanged();
  return root;
}

void Stage::SetDesignSize(Vec2 size) {
  designSize_ = size;
  MarkTransformChanged();
}

void Stage::ReportError(const std::string& what, std::exception_ptr error) {
  rx::MainLoop::Current().ReportError(what, error);
}

// Catches everything, including exceptions not derived from std::exception and the
// std::bad_function_call of an empty fn.
bool Stage::Guard(const std::string& what, const std::function<void()>& fn) {
  try {
    fn();
    return true;
  } catch (...) {
    ReportError(what, std::current_exception());
    return false;
  }
}

// --- screens ----------------------------------------------------------------------------------------------

void Stage::RegisterScreen(const std::string& name, ScreenBuilder builder) {
  // Registering a name again replaces its builder; a screen already built from the old one stays
  // as it is.
  screens_[name] = std::move(builder);
}

bool Stage::HasScreen(const std::string& name) const { return screens_.count(name) != 0; }

void Stage::LoadScreen(const std::string& name) {
  if (!HasScreen(name)) {
    spdlog::error("ui: no screen named '{}'", name);
    return;
  }
  // Replacing the tree now would free nodes that running hooks or the builder still use. Only one
  // request is held, so the last of several wins.
  if (inFrame_ || loading_) {
    pendingScreen_ = name;
    return;
  }
  DoLoadScreen(name);
  // A screen asked for while this one was being built (outside a frame) follows at once.
  for (int guard = 0; pendingScreen_ && !inFrame_ && guard < 8; ++guard) DoLoadScreen(*pendingScreen_);
}

void Stage::DoLoadScreen(const std::string& name) {
  pendingScreen_.reset();
  loading_ = true;
  // Destructions already scheduled finish first, while the old screen still exists; they may also
  // concern kept objects, which the teardown below does not touch.
  FlushDestroyed();
  spdlog::info("ui: loading screen '{}'", name);
  RunDestroyHooks(*screenRoot_);
  screenRoot_.reset();
  screenRoot_ = MakeRoot(name);
  screenName_ = name;
  ++screenLoads_;
  // Holds back the components' Awake until the builder has returned, so each one wakes in a
  // complete screen.
  BeginBatch();
  // A copy, so a builder that registers its own name again does not destroy the function being
  // run.
  const ScreenBuilder builder = screens_[name];
  // If the builder throws, the error is reported and whatever it had built stays and is awoken by
  // EndBatch.
  Guard("building screen '" + name + "'", [&] { builder(*screenRoot_); });
  EndBatch();
  // Cleared only after EndBatch, so a LoadScreen call from an Awake or OnEnable hook is queued
  // too.
  loading_ = false;
  Compact();
}

void Stage::KeepAcrossScreens(Node& node) {
  // Without this check, a child of a kept object would be pulled out of its parent and put
  // directly under the persistent root.
  if (IsKeptAcrossScreens(node)) return;
  node.SetParent(*persistentRoot_, true);
}

bool Stage::IsKeptAcrossScreens(const Node& node) const {
  return &node == persistentRoot_.get() || persistentRoot_->IsAncestorOf(node);
}

Node* Stage::FindObject(std::string_view nameOrPath, bool includeInactive) const {
  for (Node* root : {screenRoot_.get(), persistentRoot_.get()}) {
    if (nameOrPath.find('/') != std::string_view::npos) {
      Node* n = root->Find(nameOrPath);
      // A hidden match in the screen does not end the search; the kept objects are tried next.
      if (n && (includeInactive || n->IsActiveInHierarchy())) return n;
      continue;
    }
    std::vector<Node*> all;
    root->CollectInOrder(all, includeInactive);
    for (Node* n : all) {
      // The root is skipped because MakeRoot names it after the screen, and a search for that name
      // should find only objects below it.
      if (n != root && n->GetName() == nameOrPath && !n->IsDestroyPending()) return n;
    }
  }
  return nullptr;
}

// --- copies -----------------------------------------------------------------------------------------------

Node& Stage::Instantiate(const Node& original, Node& parent, bool keepWorldPosition) {
  // Both checks come before BeginBatch, so throwing here leaves no batch open.
  if (&original.GetStage() != this || &parent.GetStage() != this) {
    throw std::logic_error("Can't copy '" + original.GetPath() + "': it belongs to another stage");
  }
  if (!original.GetParent()) throw std::logic_error("Can't copy the root '" + original.GetPath() + "'");
  BeginBatch();
  Node* copy = nullptr;
  try {
    CloneScope scope;
    copy = &parent.AddChild(original.GetName());
    CopyTree(original, *copy, scope);
    scope.RemapAll();
  } catch (...) {
    // Drop the partial copy without hooks: none of its components has awoken.
    if (copy) {
      for (Component* c : batch_) {
        if (c && (&c->GetNode() == copy || copy->IsAncestorOf(c->GetNode()))) c->deferredAwake_ = false;
      }
      // Done while the partial copy still exists, since the test reads each component's node.
      batch_.erase(std::remove_if(batch_.begin(), batch_.end(),
                                  [&](Component* c) {
                                    return &c->GetNode() == copy || copy->IsAncestorOf(c->GetNode());
                                  }),
                   batch_.end());
      auto& siblings = parent.children_;
      siblings.erase(
          std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == copy; }));
    }
    // The failure path must close the batch as well, or batchDepth_ would never return to zero and
    // later components would never awake.
    EndBatch();
    throw;
  }
  // Set before the batch ends, so Awake already sees the final position.
  if (keepWorldPosition) copy->SetPosition(original.GetPosition());
  EndBatch();
  return *copy;
}

void Stage::CopyTree(const Node& original, Node& copy, CloneScope& scope) {
  scope.Map(&original, &copy);
  copy.SetAnchors(original.GetAnchorMin(), original.GetAnchorMax());
  copy.SetPivot(original.GetPivot());
  copy.SetSizeDelta(original.GetSizeDelta());
  copy.SetAnchoredPosition(original.GetAnchoredPosition());
  // Only z is taken from the original. x and y were just set through the anchors and may rightly
  // differ under another parent.
  Vec3 local = copy.GetLocalPosition();
  local.z = original.GetLocalPosition().z;
  copy.SetLocalPosition(local);
  copy.SetLocalScale(original.GetLocalScale());
  copy.SetLocalEulerAngles(original.GetLocalEulerAngles());
  // The new node has no components yet, so hiding it here calls no hooks on them.
  copy.SetActive(original.IsActiveSelf());
  for (const auto& c : original.components_) {
    if (c->destroyPending_) continue;
    if (!c->cloner_) {
      throw std::logic_error("Can't copy '" + original.GetPath() + "': its " + c->TypeName() +
                             " has no copy constructor");
    }
    // The copy constructor runs while the clone scope is active and before the copy is attached to
    // its node.
    std::unique_ptr<Component> dup = c->cloner_(*c);
    scope.Map(c.get(), dup.get());
    // The cloner is passed on so that the copy can itself serve as a template.
    copy.AttachComponent(std::move(dup), c->cloner_);
  }
  for (const auto& child : original.children_) {
    if (child->destroyPending_) continue;
    CopyTree(*child, copy.AddChild(child->GetName()), scope);
  }
}

// --- lifecycle
// -----------------------------------------------------------------------------------------------

void Stage::Register(Component& c) {
  // order_ keeps growing and is never reused, while slot_ is the current index in components_ and
  // changes when Compact runs.
  c.order_ = nextOrder_++;
  c.slot_ = components_.size();
  components_.push_back(&c);
  ++liveComponents_;
}

void Stage::Unregister(Component& c) {
  if (c.slot_ < components_.size() && components_[c.slot_] == &c) {
    // The slot is emptied rather than erased, so the index loops of a running frame neither skip
    // nor repeat a component.
    components_[c.slot_] = nullptr;
    --liveComponents_;
  }
  batch_.erase(std::remove(batch_.begin(), batch_.end(), &c), batch_.end());
}

void Stage::CallHook(Component& c, const char* hook, void (Component::*fn)()) {
  try {
    (c.*fn)();
  } catch (...) {
    ReportError(std::string(hook) + " of " + c.Describe(), std::current_exception());
  }
}

void Stage::AwakeAndEnable(Component& c) {
  // Any hook may destroy the component, so its liveness is taken first and checked before c is
  // touched again.
  tween::Liveness alive = c.TweenLiveness();
  if (!c.awoken_) {
    // Set before the hooks, so a component activated again from its own Awake doesn't awake twice.
    // One whose Awake throws still counts as awoken.
    c.awoken_ = true;
    CallHook(c, "Awake", &Component::BeforeAwake);
    if (alive.expired() || c.destroyPending_) return;
    CallHook(c, "Awake", &Component::Awake);
    if (alive.expired()) return;
  }
  // Tested after Awake, which may have disabled the component or hidden its node.
  if (c.enabled_ && !c.enabledCalled_ && !c.destroyPending_ && c.node_->IsActiveInHierarchy()) {
    c.enabledCalled_ = true;
    CallHook(c, "OnEnable", &Component::OnEnable);
  }
}

void Stage::EndBatch() {
  // Only the outermost batch delivers. An Instantiate inside a screen builder takes the depth from
  // 1 to 2 and back to 1; the builder's own EndBatch brings it to 0 and wakes everything.
  if (--batchDepth_ > 0) return;
  std::vector<Component*> batch;
  batch.swap(batch_);
  std::vector<std::pair<Component*, tween::Liveness>> live;
  for (Component* c : batch) {
    // Flags are cleared for the whole batch before any hook runs, so a hook that shows a later
    // component's node can wake it at once.
    c->deferredAwake_ = false;
    live.emplace_back(c, c->TweenLiveness());
  }
  for (auto& [c, alive] : live) {
    if (alive.expired()) continue;
    // Components on hidden nodes stay asleep until DeliverActivation reports their node shown.
    if (c->node_->IsActiveInHierarchy()) AwakeAndEnable(*c);
  }
}

void Stage::DeliverActivation(Node& root, bool nowActive) {
  // The root itself may be the node just hidden; below it only nodes shown on their own count.
  std::vector<Node*> nodes{&root};
  for (const auto& child : root.children_) child->CollectInOrder(nodes, false);
  std::vector<std::pair<Component*, tween::Liveness>> targets;
  for (Node* n : nodes) {
    // Targets are gathered before any hook runs, because hooks may add or remove nodes and
    // components.
    for (auto& c : n->components_) targets.emplace_back(c.get(), c->TweenLiveness());
  }
  for (auto& [c, alive] : targets) {
    // Components still held by a batch are left for EndBatch to wake.
    if (alive.expired() || c->deferredAwake_) continue;
    if (nowActive) {
      // Checked again for each component, since an earlier hook may have hidden the node in the
      // meantime.
      if (c->node_->IsActiveInHierarchy()) AwakeAndEnable(*c);
    } else if (c->enabledCalled_) {
      c->enabledCalled_ = false;
      CallHook(*c, "OnDisable", &Component::OnDisable);
    }
  }
}

void Stage::BeginFrame() {
  inFrame_ = true;
  ++frameCount_;
  // The size is read on every pass, so a component created and enabled by another's Start gets its
  // own Start in this same frame.
  for (std::size_t i = 0; i < components_.size(); ++i) {
    Component* c = components_[i];
    if (!c || c->started_ || !c->awoken_ || c->destroyPending_ || !c->enabledCalled_) continue;
    c->started_ = true;
    CallHook(*c, "Start", &Component::Start);
  }
}

void Stage::Update(double dt) {
  // The count is fixed up front, so components added during the loop wait for a later frame.
  // Indexes stay valid because a LoadScreen made inside a frame is put off, and Compact with it.
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c || !c->started_ || !c->enabledCalled_ || c->destroyPending_) continue;
    try {
      c->Update(dt);
    } catch (...) {
      ReportError("Update of " + c->Describe(), std::current_exception());
    }
  }
}

void Stage::LateUpdate(double dt) {
  const std::size_t n = components_.size();
  for (std::size_t i = 0; i < n; ++i) {
    Component* c = components_[i];
    if (!c || !c->started_ || !c->enabledCalled_ || c->destroyPending_) continue;
    try {
      c->LateUpdate(dt);
    } catch (...) {
      ReportError("LateUpdate of " + c->Describe(), std::current_exception());
    }
  }
}

void Stage::EndFrame() {
  // inFrame_ is still true here, so a LoadScreen called from OnDestroy is queued rather than run
  // in the middle of the flush.
  FlushDestroyed();
  for (int guard = 0; pendingScreen_ && guard < 8; ++guard) DoLoadScreen(*pendingScreen_);
  Compact();
  inFrame_ = false;
}

void Stage::RunDestroyHooks(Node& node) {
  std::vector<Node*> nodes;
  node.CollectInOrder(nodes, true);
  std::vector<std::pair<Component*, tween::Liveness>> targets;
  for (Node* n : nodes) {
    n->destroyPending_ = true;
    for (auto& c : n->components_) targets.emplace_back(c.get(), c->TweenLiveness());
  }
  // Two passes, so every OnDisable in the subtree comes before the first OnDestroy. Each flag is
  // cleared before its hook, so no hook is delivered twice, and components that never awoke get
  // neither.
  for (auto& [c, alive] : targets) {
    if (alive.expired() || !c->enabledCalled_) continue;
    c->enabledCalled_ = false;
    CallHook(*c, "OnDisable", &Component::OnDisable);
  }
  for (auto& [c, alive] : targets) {
    if (alive.expired() || !c->awoken_) continue;
    c->awoken_ = false;
    CallHook(*c, "OnDestroy", &Component::OnDestroy);
  }
}

void Stage::DestroyNow(Node& node) {
  tween::Liveness alive = node.TweenLiveness();
  RunDestroyHooks(node);
  if (alive.expired()) return;
  Node* parent = node.parent_;
  // Roots are owned by the stage itself, so they are not freed here.
  if (!parent) return;
  auto& siblings = parent->children_;
  auto it = std::find_if(siblings.begin(), siblings.end(), [&](const auto& p) { return p.get() == &node; });
  if (it == siblings.end()) return;
  // Taken out of the parent's list before it is freed, so destructors never see a half-destroyed
  // child there.
  std::unique_ptr<Node> doomed = std::move(*it);
  siblings.erase(it);
  MarkTransformChanged();
  doomed.reset();
}

void Stage::FlushDestroyed() {
  for (int round = 0; round < kMaxDestroyRounds; ++round) {
    if (destroyComponents_.empty() && destroyNodePtrs_.empty()) return;
    // Moving the list out sends anything scheduled by these hooks to the next round: a node
    // destroyed from an OnDestroy in round one goes in round two.
    auto components = std::move(destroyComponents_);
    destroyComponents_.clear();
    for (auto& [c, alive] : components) {
      if (alive.expired()) continue;
      if (c->enabledCalled_) {
        c->enabledCalled_ = false;
        CallHook(*c, "OnDisable", &Component::OnDisable);
      }
      if (alive.expired()) continue;
      if (c->awoken_) {
        c->awoken_ = false;
        CallHook(*c, "OnDestroy", &Component::OnDestroy);
      }
      if (alive.expired()) continue;
      Node& owner = *c->node_;
      // The node keeps a plain pointer to its graphic, which would dangle once the component is
      // freed.
      if (owner.graphic_ && static_cast<Component*>(owner.graphic_) == c) owner.graphic_ = nullptr;
      auto& list = owner.components_;
      auto it = std::find_if(list.begin(), list.end(), [&](const auto& p) { return p.get() == c; });
      if (it != list.end()) {
        std::unique_ptr<Component> doomed = std::move(*it);
        list.erase(it);
      }
      MarkVisualChanged();
    }
    auto nodes = std::move(destroyNodePtrs_);
    destroyNodePtrs_.clear();
    for (auto& [n, alive] : nodes) {
      if (!alive.expired()) DestroyNow(*n);
    }
  }
  // Whatever is still scheduled stays in the lists for the next flush.
  spdlog::error("ui: destruction keeps scheduling more destruction; stopped after {} rounds",
                kMaxDestroyRounds);
}

void Stage::Compact() {
  // Runs only with at least 64 slots of which no more than half are live: 100 slots with 40 live
  // are compacted, 100 with 60 are not.
  if (components_.size() < 64 || liveComponents_ * 2 > components_.size()) return;
  std::vector<Component*> next;
  next.reserve(liveComponents_);
  for (Component* c : components_) {
    if (!c) continue;
    // Slots must follow the move, or Unregister would no longer find the component. Walking the
    // old list in order keeps updates in creation order.
    c->slot_ = next.size();
    next.push_back(c);
  }
  components_.swap(next);
}

}  // namespace ui
