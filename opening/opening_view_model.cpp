// The opening sequence: version check, sign-in, lookup, initial load.
#include "opening/opening_view_model.hpp"

#include <spdlog/spdlog.h>

#include <atomic>
#include <cctype>

#include "backend/common/authenticator.hpp"
#include "backend/common/remote_config_client.hpp"
#include "backend/entities/app_version_entity.hpp"
#include "match/master/view_entity_factory.hpp"
#include "platform/net/errors.hpp"
#include "platform/ui/device.hpp"
#include "shell/global/global_variables.hpp"
#include "shell/localization/localization.hpp"

namespace Orvane::Scripts::Opening {

namespace {

using Scripts::Common::GlobalVariables;

std::string ErrorText(std::exception_ptr error) { return error ? net::ErrorText(error) : "unknown failure"; }

}  // namespace

std::shared_ptr<ViewModel> ViewModel::Create() {
  std::shared_ptr<ViewModel> self(new ViewModel());
  std::weak_ptr<ViewModel> weak = self;
  ::Common::Authenticator& auth = ::Common::Authenticator::Singleton();
  // The current value comes at once, inside Subscribe: it is skipped, so only users published by
  // a sign-in check of this screen move the sequence on (on a fresh start it is empty, and its
  // "Connection Fail" would reach nobody anyway: the controller binds after this).
  auto replaying = std::make_shared<std::atomic<bool>>(true);
  auth.CurrentUser
      .Subscribe(
          [weak, replaying](const std::optional<net::User>& user) {
            if (*replaying) return;
            auto vm = weak.lock();
            if (!vm) return;
            if (user) {
              vm->LookupUser();
            } else {
              vm->ErrorMessage.OnNext(ConnectionFailMessage);
            }
          },
          [weak](std::exception_ptr error) {
            if (auto vm = weak.lock()) vm->Fail("the signed-in user", ErrorText(error));
          })
      .AddTo(self->CompositeDisposable);
  *replaying = false;
  // A failed or cancelled sign-in publishes no user: without this the screen would keep showing
  // "Logging in" for ever.
  auth.SignInFailed
      .Subscribe([weak](const std::string& why) {
        if (auto vm = weak.lock()) vm->Fail("the anonymous sign-in", why);
      })
      .AddTo(self->CompositeDisposable);
  return self;
}

ViewModel::ViewModel() : _locale(Scripts::Common::Localization::FindLocale()) {}

ViewModel::~ViewModel() { CompositeDisposable.Dispose(); }

void ViewModel::Fail(const std::string& what, const std::string& why) {
  spdlog::error("opening: {} failed: {}", what, why);
  ErrorMessage.OnNext(ConnectionFailMessage);
}

void ViewModel::CheckAppVersion() {
  LoadingMessage.OnNext(FetchingAppVersionMessage);
  const std::string local = ui::Device::AppVersion();
  std::weak_ptr<ViewModel> weak = weak_from_this();
  // Not kept in a bag: the subscription ends with the fetch's answer.
  Scripts::Common::Backend::RemoteConfigClient::FetchParam<Scripts::Common::Backend::AppVersionEntity>(AppVersionKey)
      .Subscribe(
          [weak, local](const Scripts::Common::Backend::AppVersionEntity& version) {
            auto vm = weak.lock();
            if (!vm) return;
            if (IsOldVersion(local, version.LatestVersion)) {
              spdlog::info("opening: version {} is older than the latest {}", local, version.LatestVersion);
              vm->StoreUrlString.OnNext(version.StoreUrl);
              return;
            }
            vm->Login();
          },
          [weak](std::exception_ptr error) {
            if (auto vm = weak.lock()) vm->Fail("fetching the app version", ErrorText(error));
          });
}

void ViewModel::Login() {
  LoadingMessage.OnNext(LoggingInMessage);
  ::Common::Authenticator::Singleton().CheckLogin();
}

void ViewModel::LookupUser() {
  LoadingMessage.OnNext(LoadingMessageText);
  std::weak_ptr<ViewModel> weak = weak_from_this();
  UserModel.Lookup().Subscribe(
      [weak](const User::UserEntity& user) {
        auto vm = weak.lock();
        if (!vm) return;
        vm->DidTutorial.OnNext(user.DidTutorial);
        vm->LoadInitialData();
      },
      [weak](std::exception_ptr error) {
        if (auto vm = weak.lock()) vm->Fail("the user lookup", ErrorText(error));
      });
}

void ViewModel::LoadInitialData() {
  std::weak_ptr<ViewModel> weak = weak_from_this();
  Model.InitialLoad(_locale).Subscribe(
      [weak](const InitialLoadEntity& loaded) {
        auto vm = weak.lock();
        if (!vm) return;
        // The home screen and the match screens read both parts; an answer without them would
        // only move the failure to the next screen.
        if (!loaded.Home || !loaded.MasterData) {
          vm->IsLoadedInitialData.SetValue(false);
          vm->Fail("the initial load", "the answer lacks its home or master data");
          return;
        }
        GlobalVariables::SetHomeEntity(loaded.Home);
        GlobalVariables::SetMasterDataEntity(loaded.MasterData);
        Match::Spells::ViewEntityFactory::Instance().InitializeMasterData(loaded.MasterData->SpellMasters);
        vm->IsLoadedInitialData.SetValue(true);
      },
      [weak](std::exception_ptr error) {
        auto vm = weak.lock();
        if (!vm) return;
        vm->IsLoadedInitialData.SetValue(false);
        vm->Fail("the initial load", ErrorText(error));
      });
}

std::optional<std::vector<std::uint64_t>> ViewModel::ParseVersion(std::string_view text) {
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.front()))) text.remove_prefix(1);
  while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
  std::vector<std::uint64_t> numbers;
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = text.find('.', start);
    const std::string_view part = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
    // Whole numbers only, short enough not to overflow.
    if (part.empty() || part.size() > 18) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : part) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    numbers.push_back(value);
    if (numbers.size() > 4) return std::nullopt;
    if (dot == std::string_view::npos) break;
    start = dot + 1;
  }
  if (numbers.size() < 2) return std::nullopt;
  return numbers;
}

bool ViewModel::IsOldVersion(const std::string& localVersionString, const std::string& latestVersionString) {
  const auto local = ParseVersion(localVersionString);
  const auto latest = ParseVersion(latestVersionString);
  if (!local || !latest) {
    spdlog::warn("opening: can't compare the versions '{}' (local) and '{}' (latest): not a dotted version; "
                 "the application counts as current",
                 localVersionString, latestVersionString);
    return false;
  }
  for (std::size_t i = 0; i < std::max(local->size(), latest->size()); ++i) {
    // A missing number is lower than any present one.
    if (i >= local->size()) return true;
    if (i >= latest->size()) return false;
    if ((*local)[i] != (*latest)[i]) return (*local)[i] < (*latest)[i];
  }
  return false;
}

}  // namespace Orvane::Scripts::Opening
