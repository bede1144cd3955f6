// The players area's two sides together.
#include "match/players/views/players_panel.hpp"

#include "match/players/views/panel_support.hpp"

namespace Orvane::Scripts::Match::Players::Views {

using Scripts::Common::SEType;

// Carries match results to the two avatar panels. Initialize and SetAvatars change the panels at
// once, while the other methods build or extend a sequence and hand it back, so sounds, effects
// and labels placed in callbacks wait until it plays. Panels are looked up while building, and a
// missing side is skipped or leaves the sequence with nothing added.
void PlayersPanel::Initialize(const Entities::MatchConfig& matchConfig) {
  for (AvatarBasePanel* side : {static_cast<AvatarBasePanel*>(PlayerPanel.Get()),
                                static_cast<AvatarBasePanel*>(OpponentPanel.Get())}) {
    if (side && side->HealthBar) side->HealthBar->InitBar(matchConfig.MaxHealth, matchConfig.HealthBet);
  }
}

void PlayersPanel::SetAvatars(const std::string& playerAvatarImage, const std::string& opponentAvatarImage) {
  if (Views::PlayerPanel* player = PlayerPanel.Get()) {
    // The avatar is marked as set even when there is no image component to receive the picture.
    player->MarkAvatarSet();
    if (player->AvatarImage) player->AvatarImage->SetAvatarImage(playerAvatarImage);
  }
  if (Views::OpponentPanel* opponent = OpponentPanel.Get()) {
    if (opponent->AvatarImage) opponent->AvatarImage->SetAvatarImage(opponentAvatarImage);
  }
}

tween::Sequence PlayersPanel::TakeDamage(const PlayersDamageViewEntity& damage) {
  tween::Sequence s;
  Views::PlayerPanel* player = PlayerPanel.Get();
  Views::OpponentPanel* opponent = OpponentPanel.Get();
  // Both sides and both bars are needed: if one is missing, nothing is added, so the mana stays
  // unchanged too.
  if (!player || !opponent || !player->HealthBar || !opponent->HealthBar) return s;
  // A draw is neither Win nor Lose, so both flags are true and both sides take damage. On a Win
  // only opponentHit is true: the opponent's bar runs TakeDamage and the player's runs RecoverBet.
  const bool playerHit = damage.GameResult != Common::Result::Win;
  const bool opponentHit = damage.GameResult != Common::Result::Lose;
  ui::Ref<ui::ParticleSystem> playerExplosion = player->DamageExolosion;
  ui::Ref<ui::ParticleSystem> opponentExplosion = opponent->DamageExolosion;
  s.AppendCallback([=] {
    if (playerHit) AvatarBasePanel::PlayEffect(playerExplosion);
    if (opponentHit) AvatarBasePanel::PlayEffect(opponentExplosion);
    PlaySE(SEType::DamageExplosion);
  });
  s.Join(playerHit ? player->HealthBar->TakeDamage(damage.PlayerHealthBarViewEntity)
                   : player->HealthBar->RecoverBet(damage.PlayerHealthBarViewEntity));
  s.Join(opponentHit ? opponent->HealthBar->TakeDamage(damage.OpponentHealthBarViewEntity)
                     : opponent->HealthBar->RecoverBet(damage.OpponentHealthBarViewEntity));
  if (player->ManaPanel) player->ManaPanel->SetMana(s, damage.ManaViewEntity);
  return s;
}

tween::Sequence PlayersPanel::SetInfo(const PlayerViewEntity& playerEntity, const PlayerViewEntity& opponentEntity) {
  tween::Sequence s;
  Views::PlayerPanel* player = PlayerPanel.Get();
  Views::OpponentPanel* opponent = OpponentPanel.Get();
  if (!player || !opponent) return s;
  // The stay badge has to go before SetMana adds its part to the same sequence.
  player->FadeOutStayGainManaPanel(s);
  if (player->ManaPanel) player->ManaPanel->SetMana(s, playerEntity.ManaViewEntity);
  if (player->HealthBar) s.Join(player->HealthBar->SetHealth(playerEntity.HealthBarViewEntity));
  if (opponent->HealthBar) s.Join(opponent->HealthBar->SetHealth(opponentEntity.HealthBarViewEntity));
  ui::Ref<Views::PlayerPanel> ref(player);
  // These are copied because the callback runs later, when the entities passed by reference may be
  // gone.
  const int nextDraw = playerEntity.ManaViewEntity.NextDrawBonusMana;
  const std::optional<PlayerSurrenderViewEntity> surrender = playerEntity.SurrenderViewEntity;
  s.AppendCallback([ref, nextDraw, surrender] {
    Views::PlayerPanel* p = ref.Get();
    if (!p) return;
    p->SetDrawButtonText(nextDraw);
    // Without a surrender entity the button keeps the text it had.
    if (surrender) p->SetSurrenderButtonText(*surrender);
  });
  return s;
}

tween::Sequence PlayersPanel::LevelUp(AvatarBasePanel* side, int level) {
  tween::Sequence s;
  if (!side) return s;
  ui::Ref<ui::ParticleSystem> effect = side->LevelUpEffect;
  s.AppendCallback([effect] {
    PlaySE(SEType::LevelUp);
    AvatarBasePanel::PlayEffect(effect);
  });
  // With no level panel the sound and effect still play, without a new pip.
  if (side->LevelPanel) s.Join(side->LevelPanel->SetLevel(level));
  return s;
}

tween::Sequence PlayersPanel::LevelPlayerUp(int level) { return LevelUp(PlayerPanel.Get(), level); }

tween::Sequence PlayersPanel::LevelOpponentUp(int level) { return LevelUp(OpponentPanel.Get(), level); }

tween::Sequence PlayersPanel::SetOpponentBehavior(const std::optional<std::string>& behavior) {
  if (Views::OpponentPanel* opponent = OpponentPanel.Get()) return opponent->ShowOpponentBehaviorText(behavior);
  return tween::Sequence();
}

tween::Sequence PlayersPanel::ShowStayBonusMana(tween::Sequence s, int stayBonusMana) {
  // When there is no player panel, s comes back unchanged, so the caller can go on adding to it.
  if (Views::PlayerPanel* player = PlayerPanel.Get()) return player->ShowStayGainManaPanel(s, stayBonusMana);
  return s;
}

}  // namespace Orvane::Scripts::Match::Players::Views
