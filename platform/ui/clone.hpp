// The bookkeeping of one template copy: which original maps to which copy, and the references
// copied along that must be redirected to the copy's own objects.
#pragma once

#include <unordered_map>
#include <unordered_set>

#include "platform/ui/node.hpp"

namespace ui {

class CloneScope {
 public:
  CloneScope();
  ~CloneScope();
  CloneScope(const CloneScope&) = delete;
  CloneScope& operator=(const CloneScope&) = delete;

  // The scope of the copy in progress on this thread, or null.
  static CloneScope* Active();

  void Track(RefBase* ref) { refs_.insert(ref); }
  void Untrack(RefBase* ref) { refs_.erase(ref); }
  void Map(const Node* original, Node* copy) { nodes_[original] = copy; }
  void Map(const Component* original, Component* copy) { components_[original] = copy; }
  Node* CopyOf(const Node* original) const;
  Component* CopyOf(const Component* original) const;
  // Points every tracked reference at the copy of its target, when the target was copied.
  void RemapAll();

 private:
  CloneScope* previous_;
  std::unordered_set<RefBase*> refs_;
  std::unordered_map<const Node*, Node*> nodes_;
  std::unordered_map<const Component*, Component*> components_;
};

}  // namespace ui
