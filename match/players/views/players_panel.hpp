// The players area's two sides together: what the players controller calls.
#pragma once

#include <optional>
#include <string>

#include "match/entities/match_entities.hpp"
#include "match/players/players_view_entities.hpp"
#include "match/players/views/opponent_panel.hpp"
#include "match/players/views/player_panel.hpp"

namespace Orvane::Scripts::Match::Players::Views {

class PlayersPanel : public ui::Component {
 public:
  ui::Ref<Views::PlayerPanel> PlayerPanel;
  ui::Ref<Views::OpponentPanel> OpponentPanel;

  // At once: both health bars cut by the match's default bet.
  void Initialize(const Entities::MatchConfig& matchConfig);
  // At once: both avatar pictures.
  void SetAvatars(const std::string& playerAvatarImage, const std::string& opponentAvatarImage);

  // The end of a game: the explosion on the loser's avatar (both for a draw) with its sound, the
  // loser's health taken and the winner's stake covered again, then the player's mana.
  tween::Sequence TakeDamage(const PlayersDamageViewEntity& damageViewEntity);
  // A status of a game in progress: the stay badge flies into the mana counter, then the mana
  // and both health bars, then the Draw and Surrender labels.
  tween::Sequence SetInfo(const PlayerViewEntity& playerViewEntity, const PlayerViewEntity& opponentViewEntity);
  // The level-up sound and effect with the new pip, for either side.
  tween::Sequence LevelPlayerUp(int level);
  tween::Sequence LevelOpponentUp(int level);
  // The opponent's behaviour bubble (an empty text hides it).
  tween::Sequence SetOpponentBehavior(const std::optional<std::string>& behavior);
  // Adds the stay badge to s (see PlayerPanel::ShowStayGainManaPanel).
  tween::Sequence ShowStayBonusMana(tween::Sequence s, int stayBonusMana);

 private:
  static tween::Sequence LevelUp(AvatarBasePanel* side, int level);
};

}  // namespace Orvane::Scripts::Match::Players::Views
