// The user's remote functions: lookup, the tutorial flag, name and avatar.
#pragma once

#include <string>

#include "backend/entities/user_entities.hpp"
#include "platform/rx/observable.hpp"

namespace Orvane::Scripts::User {

class UserModel {
 public:
  static constexpr const char* LookupFunction = "v1_userLookupUser";
  static constexpr const char* CompleteTutorialFunction = "v1_userCompleteTutorial";
  static constexpr const char* UpdateNameFunction = "v1_userUpdateUserName";
  static constexpr const char* UpdateAvatarImageNameFunction = "v1_userUpdateAvatarImageName";

  // The signed-in user's record ("v1_userLookupUser", no parameters).
  rx::Observable<UserEntity> Lookup() const;
  // Records that the user has done the tutorial ("v1_userCompleteTutorial").
  rx::Observable<UserEntity> CompleteTutorial() const;
  // "v1_userUpdateUserName" with "name".
  rx::Observable<UserEntity> UpdateName(const std::string& name) const;
  // "v1_userUpdateAvatarImageName" with "avatarImageName".
  rx::Observable<UserEntity> UpdateAvatarImageName(const std::string& avatarImageName) const;
};

}  // namespace Orvane::Scripts::User
