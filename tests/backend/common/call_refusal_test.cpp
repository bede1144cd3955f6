// Sorting backend failures into retryable ones and definitive refusals, for the screens that show
// a refusal's alert once: every kind of failure the client library reports, and refusals of a
// real server read back through the client library.
#include "backend/common/call_refusal.hpp"

#include <gtest/gtest.h>

#include <stdexcept>

#include "backend/common/cloud_function_client.hpp"
#include "backend/entities/simple_message_response.hpp"
#include "platform/net/errors.hpp"
#include "tests/backend/support/backend_environment.hpp"

namespace {

using backendtest::Recorder;
using backendtest::SignedIn;
using net::FunctionsErrorCode;
using Orvane::Scripts::Common::CloudFunctionClient;
using Orvane::Scripts::Common::IsRetryableFailure;
using Orvane::Scripts::Common::RefusalOf;
using Orvane::Scripts::Common::SimpleMessageResponse;

// The null default makes a call without details carry a JSON null. The message is the fixed word
// "sentence", which the reason test below expects to get back as the refusal's Message.
std::exception_ptr Function(FunctionsErrorCode code, nlohmann::json details = nullptr) {
  return std::make_exception_ptr(net::FunctionsError(code, "sentence", std::move(details)));
}

// Each row goes through both IsRetryableFailure and RefusalOf, so the two are held to opposite
// answers: a retryable failure yields no refusal, and any other row yields one with the listed
// status.
TEST(CallRefusal, OnlyFailuresThatMayPassAreRetryable) {
  struct Case {
    const char* Name;
    std::exception_ptr Error;
    bool Retryable;
    const char* Status;  // of the refusal, when not retryable
  };
  // Errors that carry no function code still need a status: database 403 reads as
  // PERMISSION_DENIED, a failed sign-in as UNAUTHENTICATED whatever its own code says, and a
  // cancelled client as CANCELLED. The HTTP number decides for database errors, so 500 and 429
  // stay retryable. An exception of an unrelated type, here std::runtime_error, also counts as
  // retryable.
  const Case cases[] = {
      {"no answer", std::make_exception_ptr(net::NetworkError("connection refused")), true, ""},
      {"UNAVAILABLE", Function(FunctionsErrorCode::Unavailable), true, ""},
      {"DEADLINE_EXCEEDED", Function(FunctionsErrorCode::DeadlineExceeded), true, ""},
      {"INTERNAL", Function(FunctionsErrorCode::Internal), true, ""},
      {"RESOURCE_EXHAUSTED", Function(FunctionsErrorCode::ResourceExhausted), true, ""},
      {"ABORTED", Function(FunctionsErrorCode::Aborted), true, ""},
      {"UNKNOWN (a proxy's 502)", Function(FunctionsErrorCode::Unknown), true, ""},
      {"database 500", std::make_exception_ptr(net::DatabaseError(500, "down")), true, ""},
      {"database 429", std::make_exception_ptr(net::DatabaseError(429, "slow down")), true, ""},
      {"an unforeseen failure", std::make_exception_ptr(std::runtime_error("?")), true, ""},
      {"FAILED_PRECONDITION", Function(FunctionsErrorCode::FailedPrecondition), false, "FAILED_PRECONDITION"},
      {"INVALID_ARGUMENT", Function(FunctionsErrorCode::InvalidArgument), false, "INVALID_ARGUMENT"},
      {"PERMISSION_DENIED", Function(FunctionsErrorCode::PermissionDenied), false, "PERMISSION_DENIED"},
      {"NOT_FOUND", Function(FunctionsErrorCode::NotFound), false, "NOT_FOUND"},
      {"ALREADY_EXISTS", Function(FunctionsErrorCode::AlreadyExists), false, "ALREADY_EXISTS"},
      {"OUT_OF_RANGE", Function(FunctionsErrorCode::OutOfRange), false, "OUT_OF_RANGE"},
      {"UNAUTHENTICATED", Function(FunctionsErrorCode::Unauthenticated), false, "UNAUTHENTICATED"},
      {"UNIMPLEMENTED", Function(FunctionsErrorCode::Unimplemented), false, "UNIMPLEMENTED"},
      {"DATA_LOSS", Function(FunctionsErrorCode::DataLoss), false, "DATA_LOSS"},
      {"CANCELLED", Function(FunctionsErrorCode::Cancelled), false, "CANCELLED"},
      {"database 403", std::make_exception_ptr(net::DatabaseError(403, "no")), false, "PERMISSION_DENIED"},
      {"a refused sign-in", std::make_exception_ptr(net::AuthError("INVALID_REFRESH_TOKEN", "no")), false,
       "UNAUTHENTICATED"},
      {"the client shutting down", std::make_exception_ptr(net::CancelledError()), false, "CANCELLED"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, which matters because the ASSERT below leaves the whole
    // test at the first mismatch.
    SCOPED_TRACE(c.Name);
    EXPECT_EQ(IsRetryableFailure(c.Error), c.Retryable);
    const auto refusal = RefusalOf(c.Error);
    ASSERT_EQ(refusal.has_value(), !c.Retryable);
    // Retryable rows have no refusal to look into, so their empty Status is never compared.
    if (refusal) {
      EXPECT_EQ(refusal->Status, c.Status);
    }
  }
  // A null pointer stands for no failure and is not retryable. It is kept out of the table because
  // a row with Retryable false would also demand a refusal.
  EXPECT_FALSE(IsRetryableFailure(nullptr));
}

TEST(CallRefusal, TheReasonKeyComesFromTheDetailsAndIsEmptyWithoutOne) {
  // Reading through the optional directly relies on FailedPrecondition giving a refusal, as the
  // table above requires. The nested braces build the JSON object {"reason": "notYourTurn"}.
  EXPECT_EQ(RefusalOf(Function(FunctionsErrorCode::FailedPrecondition, {{"reason", "notYourTurn"}}))->Reason,
            "notYourTurn");
  EXPECT_EQ(RefusalOf(Function(FunctionsErrorCode::FailedPrecondition))->Reason, "");
  // A reason that is not a string counts as none: the number 7 neither becomes "7" nor throws.
  EXPECT_EQ(RefusalOf(Function(FunctionsErrorCode::FailedPrecondition, {{"reason", 7}}))->Reason, "");
  // Details that are a bare string instead of an object give no reason either, even though the
  // text itself would be a usable key.
  EXPECT_EQ(RefusalOf(Function(FunctionsErrorCode::FailedPrecondition, "notYourTurn"))->Reason, "");
  EXPECT_EQ(RefusalOf(Function(FunctionsErrorCode::FailedPrecondition))->Message, "sentence");
}

TEST(CallRefusal, ARefusalThroughTheClientLibraryIsReadWithItsStatusAndSentence) {
  // A lobby-style refusal: no reason key, so the screen shows its status's alert once.
  SignedIn();
  Recorder<SimpleMessageResponse> got;
  // The status and message sent as parameters are the ones expected back in the refusal below, so
  // this covers the whole way through the server and the client library, unlike the hand-made
  // errors above.
  got.Subscribe(CloudFunctionClient::Request<SimpleMessageResponse>(
      "test_refuse", {{"status", "PERMISSION_DENIED"}, {"message", "That name is taken."}}));
  const auto note = got.Next();
  // Checks that a notification came before looking at its error, and stops here otherwise, since
  // the lines below read note->Error.
  ASSERT_TRUE(note && note->Error);
  EXPECT_FALSE(IsRetryableFailure(note->Error));
  const auto refusal = RefusalOf(note->Error);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->Status, "PERMISSION_DENIED");
  EXPECT_EQ(refusal->Reason, "");
  EXPECT_EQ(refusal->Message, "That name is taken.");
}

TEST(CallRefusal, AServerThatStoppedAnsweringIsRetryable) {
  SignedIn();
  Recorder<SimpleMessageResponse> got;
  // Asks the same test function for UNAVAILABLE instead of cutting a connection; a missing answer
  // is covered by the NetworkError row of the table.
  got.Subscribe(CloudFunctionClient::Request<SimpleMessageResponse>("test_refuse", {{"status", "UNAVAILABLE"}}));
  const auto note = got.Next();
  ASSERT_TRUE(note && note->Error);
  EXPECT_TRUE(IsRetryableFailure(note->Error));
  EXPECT_FALSE(RefusalOf(note->Error));
}

}  // namespace
