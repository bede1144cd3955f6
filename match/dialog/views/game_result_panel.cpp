// The game-result dialog.
#include "match/dialog/views/game_result_panel.hpp"

#include "match/dialog/views/dialog_look.hpp"
#include "platform/ui/stage.hpp"
#include "shell/sound/sound_manager.hpp"
#include "shell/widgets/orvane_color.hpp"

namespace Orvane::Scripts::Match::Dialog::Views {

using Scripts::Common::OrvaneColor;
using Scripts::Common::SEType;
using Scripts::Common::SoundManager;

// Shows the outcome of one game on a band and sends a copy of the mana badge to a target position
// while the band fades out. Create builds the nodes and keeps the badge as a template at alpha 0,
// and Awake hides the panel. ShowResult makes the copy at once, but the sound, the text and the
// showing of the panel wait in callbacks until the returned sequence plays. The copy stays after
// its sequence has ended and is destroyed by the sequence of the next result.
GameResultPanel& GameResultPanel::Create(ui::Node& parent, const std::string& name) {
  ui::Node& node = parent.AddChild(name);
  ui::CanvasGroup& group = MakeLayer(node);
  ui::Image& band = MakeBox(node, "Band", {0, 60}, {1080, 620}, tween::Color{0, 0, 0, 0.78f}, 0);
  band.SetRaycastTarget(false);
  ui::Text& result = MakeText(band.GetNode(), "ResultText", {0, 150}, {980, 220}, 150, OrvaneColor::LevelUpYellow,
                              true, 48);
  ui::Node& area = band.GetNode().AddChild("GainManaAreaPanel");
  area.Place({0, -140}, {360, 180});
  Views::GainManaPanel& gain = BuildGainManaBadge(area, "GainManaPanel", {0, 0});
  gain.CanvasGroup->SetAlpha(0);

  auto& panel = node.AddComponent<GameResultPanel>();
  panel.CanvasGroup = group;
  panel.ResultText = result;
  panel.GainManaAreaPanel = area;
  panel.GainManaPanel = gain;
  return panel;
}

// Create assigns the group only after AddComponent has returned, so the check lets Awake run
// before that too; it then just turns the node off.
void GameResultPanel::Awake() {
  if (ui::CanvasGroup* g = CanvasGroup.Get()) g->SetAlpha(0);
  GetNode().SetActive(false);
}

tween::Sequence GameResultPanel::ShowResult(Common::Result result, const std::string& message, int bonusMana,
                                            const std::string& bonusManaText, ui::Vec3 manaPanelPosition) {
  tween::Sequence s;
  s.SetLink(*this);
  // The copy of an earlier result goes when this one starts (that one has finished by then).
  ui::Ref<ui::Node> previous;
  // Read before _replicatedManaPanel is overwritten below, as the old copy could not be found
  // afterwards.
  if (Views::GainManaPanel* old = _replicatedManaPanel.Get()) previous = old->GetNode();
  Views::GainManaPanel* copy = nullptr;
  if (bonusMana != 0 && GainManaAreaPanel && GainManaPanel) {
    GainManaAreaPanel->SetActive(true);
    // The copy takes over the template's alpha, so the template is opaque just while it is copied
    // and goes back to 0 afterwards.
    GainManaPanel->CanvasGroup->SetAlpha(1);
    ui::Node& node = GetStage().Instantiate(GainManaPanel->GetNode(), *GainManaAreaPanel);
    node.SetName("GainManaPanelCopy");
    copy = node.GetComponent<Views::GainManaPanel>();
    if (copy) copy->SetMana(bonusManaText, bonusMana);
    GainManaPanel->CanvasGroup->SetAlpha(0);
    _replicatedManaPanel = copy;
  } else if (GainManaAreaPanel) {
    GainManaAreaPanel->SetActive(false);
  }

  // A draw matches neither test and stays silent.
  s.InsertCallback(0, [result] {
    SoundManager* sound = SoundManager::Instance();
    if (!sound) return;
    if (result == Common::Result::Win) sound->PlaySE(SEType::GameResultWin);
    if (result == Common::Result::Lose) sound->PlaySE(SEType::GameResultLose);
  });
  s.AppendCallback([this, message, previous, copy] {
    // The old copy goes even when this result has no bonus and so no new copy.
    if (ui::Node* old = previous.Get(); old && (!copy || old != &copy->GetNode())) old->Destroy();
    GetNode().SetActive(true);
    if (ResultText) ResultText->SetText(message);
  });
  s.Append(tween::DOFade(*CanvasGroup, 1, _fadeDuration));
  s.AppendInterval(_intervalDuration);
  s.Append(tween::DOFade(*CanvasGroup, 0, _cardTransitionTime));
  // Both tweens join the fade-out, so the badge flies from 1.75 s (0.25 + 1.5) to 2.25 s.
  if (copy) {
    s.Join(tween::DOFade(*copy->CanvasGroup, 0, _cardTransitionTime));
    s.Join(tween::DOMove(copy->GetNode(), manaPanelPosition, _cardTransitionTime));
  }
  s.AppendCallback([this] { GetNode().SetActive(false); });
  return s;
}

}  // namespace Orvane::Scripts::Match::Dialog::Views
