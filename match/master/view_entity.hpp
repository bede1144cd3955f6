// One spell as shown: a master record with its placeholder filled in and its picture path.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "match/entities/match_entities.hpp"
#include "match/master/master_entity.hpp"

namespace Orvane::Scripts::Match::Spells {

class ViewEntity {
 public:
  // The resource folder of spell pictures.
  static constexpr std::string_view ImgFolder = "Sprites/Match/Spells/";
  // The text in Name and Effect that the spell's argument replaces.
  static constexpr std::string_view ArgumentPlaceholder = "%N";

  std::string Id{};
  int32_t Level = 0;
  std::string Argument{};  // the snapshot spell's argument; empty when built from master data alone
  std::string Name{};      // master Name with every "%N" replaced by Argument
  std::string Effect{};    // master Effect with every "%N" replaced by Argument
  int32_t Mana = 0;
  int32_t Order = 0;
  std::vector<std::string> Characters{};

  // A new view entity from a master record and a snapshot spell; only the spell's Argument is
  // read (none counts as empty, which removes the placeholder).
  static ViewEntity Initialize(const MasterEntity& masterEntity, const Entities::SpellEntity& spellEntity);

  // "Sprites/Match/Spells/" followed by the picture name.
  const std::string& ImgPath() const { return _imgPath; }
  // Sets the picture: the folder is put in front of imgName.
  void SetImgPath(std::string_view imgName);

  bool operator==(const ViewEntity&) const = default;

 private:
  std::string _imgPath{};
};

// text with every occurrence of placeholder replaced by replacement.
std::string ReplaceAll(std::string_view text, std::string_view placeholder, std::string_view replacement);

}  // namespace Orvane::Scripts::Match::Spells
