// The speech bubble.
#include "match/players/views/speech_panel.hpp"

namespace Orvane::Scripts::Match::Players::Views {

// Sets the bubble's text before activating its node, so old words don't show; the node's own
// active flag is the only shown state.
void SpeechPanel::Show(const std::string& text) {
  if (auto* t = SpeechText.Get()) t->SetText(text);
  GetNode().SetActive(true);
}

void SpeechPanel::Hide() { GetNode().SetActive(false); }

bool SpeechPanel::IsShown() const { return GetNode().IsActiveSelf(); }

}  // namespace Orvane::Scripts::Match::Players::Views
