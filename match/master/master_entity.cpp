// Reading the spell master data.
#include "match/master/master_entity.hpp"

namespace Orvane::Scripts::Match::Spells {

std::vector<MasterEntity> ReadMasterEntities(std::string_view jsonText) {
  return rec::Parse<std::vector<MasterEntity>>(jsonText);
}

}  // namespace Orvane::Scripts::Match::Spells
