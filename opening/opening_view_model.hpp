// The opening screen's start-up sequence: the version check against the remotely configured
// latest version, the anonymous sign-in, the user lookup and the initial load of home and master
// data. Every failure ends in "Connection Fail" on ErrorMessage; an outdated application ends in
// its store link on StoreUrlString.
//
// Threads: the steps run where the backend's answers arrive (its completion thread); the view model
// only publishes there, and the controller moves everything that touches the screen to the main
// thread. The view model is shared (Create) so that an answer arriving after the screen is gone
// finds nothing to call.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "backend/models/opening_model.hpp"
#include "backend/models/user_model.hpp"
#include "platform/rx/subject.hpp"
#include "platform/rx/subscription.hpp"

namespace Orvane::Scripts::Opening {

class ViewModel : public std::enable_shared_from_this<ViewModel> {
 public:
  // The status texts of the loading panel and the one failure text.
  static constexpr const char* FetchingAppVersionMessage = "Fetching app version";
  static constexpr const char* LoggingInMessage = "Logging in";
  static constexpr const char* LoadingMessageText = "Loading";
  static constexpr const char* ConnectionFailMessage = "Connection Fail";
  // The remote configuration key of the latest version.
  static constexpr const char* AppVersionKey = "app_version";

  // A view model subscribed to the signed-in user (whose current value, empty on a fresh start,
  // it receives at once) and to failed sign-ins; _locale is fixed now.
  static std::shared_ptr<ViewModel> Create();
  ~ViewModel();
  ViewModel(const ViewModel&) = delete;
  ViewModel& operator=(const ViewModel&) = delete;

  ::Orvane::Scripts::User::UserModel UserModel;
  ::Orvane::Scripts::Opening::Model Model;
  rx::Subject<std::string> StoreUrlString;
  rx::Subject<std::string> LoadingMessage;
  rx::Subject<bool> DidTutorial;
  rx::ReactiveProperty<bool> IsLoadedInitialData{false};
  rx::Subject<std::string> ErrorMessage;
  rx::CompositeDisposable CompositeDisposable;

  // Step 1: fetch "app_version"; outdated -> StoreUrlString, current -> Login(), error -> failure.
  void CheckAppVersion();
  // The same as CheckAppVersion().
  void StartLoading() { CheckAppVersion(); }
  // Step 2: makes sure a user is signed in; the user published reaches LookupUser().
  void Login();
  // Step 3: the user's record; its tutorial flag on DidTutorial, then LoadInitialData().
  void LookupUser();
  // Step 4: the home and master data, stored as the process's global data.
  void LoadInitialData();

  // True when the local version is strictly lower than the latest. Both are read as dotted
  // versions of two to four whole numbers (major.minor[.build[.revision]]), compared number by
  // number; a missing number counts lower than any present one (1.2 < 1.2.0). A text that does
  // not read as such a version is logged and counts as not outdated.
  static bool IsOldVersion(const std::string& localVersionString, const std::string& latestVersionString);
  // The numbers of a dotted version, or nothing when the text is not one.
  static std::optional<std::vector<std::uint64_t>> ParseVersion(std::string_view text);

  const std::string& Locale() const { return _locale; }

 private:
  ViewModel();
  void Fail(const std::string& what, const std::string& why);

  std::string _locale;
};

}  // namespace Orvane::Scripts::Opening
