// The draw walk over the stage's trees.
#include "platform/ui/canvas.hpp"

#include "platform/ui/graphic.hpp"
#include "platform/ui/image.hpp"

namespace ui {
namespace {

// Draws depth-first, a node's own graphic before its children, so children land on top. The alpha
// passed in is already the product of the groups above: 0.5 inside 0.5 gives 0.25.
void DrawNode(const Node& node, Renderer& renderer, float alpha, DrawStats& stats) {
  if (!node.IsActiveSelf() || node.IsDestroyPending()) return;
  bool masked = false;
  for (const auto& c : node.GetComponentList()) {
    if (!c->IsEnabled() || c->IsDestroyPending()) continue;
    if (auto* g = dynamic_cast<const CanvasGroup*>(c.get()))
      alpha *= g->GetAlpha();
    else if (dynamic_cast<const RectMask*>(c.get()))
      masked = true;
  }
  // Leaving here, or at the clipped-out test below, happens before PushClip, so each push stays
  // paired with the PopClip at the end.
  if (alpha <= 0) return;
  if (masked) {
    const Rect px = renderer.ToPixelRect(node.GetWorldBounds());
    if (renderer.IsClippedOut(px)) return;
    renderer.PushClip(px);
  }
  if (Graphic* g = node.GetGraphic(); g && g->IsEnabled() && !g->IsDestroyPending()) {
    DrawContext ctx{renderer, alpha};
    g->Draw(ctx);
    ++stats.nodesDrawn;
    if (g->IsAnimating()) stats.animating = true;
  }
  for (std::size_t i = 0; i < node.GetChildCount(); ++i) DrawNode(node.GetChild(i), renderer, alpha, stats);
  if (masked) renderer.PopClip();
}

}  // namespace

DrawStats DrawStage(const Stage& stage, Renderer& renderer, Color background) {
  DrawStats stats;
  renderer.BeginFrame(background, {0, 0, 0, 1});
  // The persistent tree is drawn second and so covers the screen; RaycastTop tests the two in the
  // reverse order to match.
  DrawNode(stage.GetScreenRoot(), renderer, 1, stats);
  DrawNode(stage.GetPersistentRoot(), renderer, 1, stats);
  return stats;
}

}  // namespace ui
