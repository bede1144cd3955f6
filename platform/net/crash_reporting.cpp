// The prerequisite check and the start of crash reporting.
#include "platform/net/crash_reporting.hpp"

#include <openssl/x509.h>
#include <spdlog/spdlog.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>

#include "platform/net/context.hpp"
#include "platform/net/detail/core.hpp"

namespace net {

// Names the dependency states, checks the user folder and trust anchors, and logs the start of
// crash reporting. The check runs as a task on the completion thread and passes its status to the
// caller's callback. A process-wide flag lets only the first start write its log line.
std::string_view DependencyStatusName(DependencyStatus status) {
  switch (status) {
    case DependencyStatus::Available: return "Available";
    case DependencyStatus::UnavailableInvalid: return "UnavailableInvalid";
    case DependencyStatus::UnavailablePermission: return "UnavailablePermission";
    case DependencyStatus::UnavailableOther: return "UnavailableOther";
  }
  return "UnavailableOther";
}

namespace {

DependencyStatus Check(const Settings& settings) {
  const std::filesystem::path folder = settings.ResolvedUserFile().parent_path();
  std::error_code ec;
  // A bare file name such as "user.dat" has an empty parent path, so there is no folder to make or
  // test.
  if (!folder.empty()) {
    if (!std::filesystem::exists(folder, ec)) {
      std::filesystem::create_directories(folder, ec);
      if (ec) return DependencyStatus::UnavailablePermission;
      ::chmod(folder.c_str(), S_IRWXU);
    }
    // Creating a file in a folder needs both write and search permission.
    if (::access(folder.c_str(), W_OK | X_OK) != 0) return DependencyStatus::UnavailablePermission;
  }
  if (settings.Server.Tls() && !settings.CaFile) {
    // The system's trust anchors must be there for https to be checked.
    const char* file = X509_get_default_cert_file();
    const char* dir = X509_get_default_cert_dir();
    // Either the file or the directory is enough; only when both are missing is the status
    // invalid.
    if (!std::filesystem::exists(file, ec) && !std::filesystem::exists(dir, ec)) return DependencyStatus::UnavailableInvalid;
  }
  return DependencyStatus::Available;
}

}  // namespace

void CheckAndFixDependencies(const std::shared_ptr<Context>& context, std::function<void(DependencyStatus)> done) {
  detail::Core& core = context->Core();
  // A stopping context takes no more completions, so the answer is given at once on the calling
  // thread.
  if (core.Stopping) return done(DependencyStatus::UnavailableOther);
  core.Complete([&core, done = std::move(done)] { done(Check(core.Config)); });
}

void StartCrashReporting(const App& app) {
  static std::atomic<bool> started{false};
  if (started.exchange(true)) return;
  spdlog::info("crash reporting is on for the project {}", app.Options().ProjectId);
}

}  // namespace net
