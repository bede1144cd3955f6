// The game functions of a running match, online or solo. Each answer carries nothing: the match
// advances only through the snapshots the backend writes into the match node.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "backend/entities/simple_message_response.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::Match::Common {

class Model {
 public:
  using Response = ::Orvane::Scripts::Common::SimpleMessageResponse;

  static constexpr const char* DrawFunction = "v1_gameDraw";
  static constexpr const char* StayFunction = "v1_gameStay";
  static constexpr const char* SurrenderFunction = "v1_gameSurrender";
  static constexpr const char* CastSpellFunction = "v1_gameCastSpell";
  static constexpr const char* LevelUpFunction = "v1_gameLevelUp";
  static constexpr const char* ForceEndMatchFunction = "v1_gameForceEndMatch";
  static constexpr const char* RetireFunction = "v1_gameRetire";

  // Each sends "matchType" (the match's database: "matches" or "single-matches") and "matchPath"
  // (the match node's path).
  rx::Observable<Response> Draw(const std::string& matchType, const std::string& matchPath) const;
  rx::Observable<Response> Stay(const std::string& matchType, const std::string& matchPath) const;
  rx::Observable<Response> Surrender(const std::string& matchType, const std::string& matchPath) const;
  // Also "spellId", "spellArg" (null when there is none) and "spellMana".
  rx::Observable<Response> CastSpell(const std::string& matchType, const std::string& matchPath,
                                     const std::string& spellId, const std::optional<std::string>& spellArg,
                                     int32_t spellMana) const;
  rx::Observable<Response> LevelUp(const std::string& matchType, const std::string& matchPath) const;
  rx::Observable<Response> ForceEndMatch(const std::string& matchType, const std::string& matchPath) const;
  rx::Observable<Response> Retire(const std::string& matchType, const std::string& matchPath) const;
};

}  // namespace Orvane::Scripts::Match::Common
