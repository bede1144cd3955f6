// Small helpers shared by the rules tests: a rules setup with every spell cheap and open, and
// match states with hands and a deck laid out by hand.
#pragma once

#include <initializer_list>
#include <vector>

#include "server/rules/engine.hpp"

namespace rules::testing {

inline constexpr SpellSet kAllSpells = (SpellSet{1} << kSpellCount) - 1;

// Every spell at level 1 for 10 mana, the standard numbers otherwise.
inline Settings OpenSettings() {
  Settings c;
  for (SpellRule& r : c.Spells) r = SpellRule{1, 10};
  return c;
}

// A running match of game 1 with the given hands (first number face down) and deck (next card
// first); player `turn` to act, plenty of mana for both.
inline MatchState Lay(const std::vector<int>& mine, const std::vector<int>& theirs,
                      const std::vector<int>& deckTopFirst, int turn = 0, Settings c = OpenSettings()) {
  MatchState s = NewMatch(c, {kAllSpells, kAllSpells}, 7, turn);
  auto fill = [](Hand& h, const std::vector<int>& cards) {
    h.Count = 0;
    for (int n : cards) h.Cards[h.Count++] = static_cast<uint8_t>(n);
    h.NextDrawBonusMana = static_cast<int16_t>(10 * h.Count);
  };
  fill(s.Hands[0], mine);
  fill(s.Hands[1], theirs);
  const std::vector<int>& deck = deckTopFirst;
  s.DeckCount = 0;
  for (auto it = deck.rbegin(); it != deck.rend(); ++it) s.Deck[s.DeckCount++] = static_cast<uint8_t>(*it);
  s.Players[0].Mana = s.Players[1].Mana = 100;
  return s;
}

// The deck, next card first.
inline std::vector<int> DeckOf(const MatchState& s) {
  std::vector<int> out;
  for (int i = s.DeckCount - 1; i >= 0; --i) out.push_back(s.Deck[i]);
  return out;
}

inline std::vector<int> HandOf(const MatchState& s, int p) {
  return std::vector<int>(s.Hands[p].Cards.begin(), s.Hands[p].Cards.begin() + s.Hands[p].Count);
}

}  // namespace rules::testing
