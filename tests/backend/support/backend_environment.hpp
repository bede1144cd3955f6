// The server every backend test of one executable talks to, with the default client context
// aimed at it (set up once, before the first test), test functions beside the game's, a capture
// of the log lines, a recorder of stream notifications, and the signed-in user of the calls.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <exception>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/net/errors.hpp"
#include "platform/net/settings.hpp"
#include "platform/rx/observable.hpp"
#include "tests/platform/net/support/net_fixture.hpp"

namespace backendtest {

using namespace std::chrono_literals;

class Environment : public ::testing::Environment {
 public:
  void SetUp() override;
  void TearDown() override;

  static nettest::Backend& Server();
  // Settings of another client of the server (a "next start" with the same user file, or a
  // fresh device with its own).
  static net::Settings ClientSettings(const std::filesystem::path& userFile);
  static const std::filesystem::path& UserFile();
  static const std::filesystem::path& Scratch();  // a folder for the test's files
  // Calls of "test_count" so far.
  static int CountCalls();
};

// The id of the default context's signed-in user, signing in first when nobody is.
std::string SignedIn();

// Log lines since the capture began; Wait blocks (bounded) until a line holding text arrives.
class LogCapture {
 public:
  static LogCapture& Instance();
  // The number of lines so far, to wait for lines after it.
  std::size_t Mark();
  // True when a line after mark holds text within timeout.
  bool WaitFor(const std::string& text, std::size_t mark, std::chrono::milliseconds timeout = 10s);
  bool Seen(const std::string& text, std::size_t mark);
  void Add(std::string line);

 private:
  std::mutex _mutex;
  std::condition_variable _wake;
  std::vector<std::string> _lines;
};

// What a subscription received.
template <class T>
struct Note {
  std::optional<T> Value;
  std::exception_ptr Error;
  bool Completed = false;
};

template <class T>
class Recorder {
 public:
  rx::Subscription Subscribe(const rx::Observable<T>& stream) {
    return stream.Subscribe([this](const T& v) { _notes.Push(Note<T>{v, nullptr, false}); },
                            [this](std::exception_ptr e) { _notes.Push(Note<T>{std::nullopt, e, false}); },
                            [this] { _notes.Push(Note<T>{std::nullopt, nullptr, true}); });
  }
  std::optional<Note<T>> Next(std::chrono::milliseconds timeout = 10s) { return _notes.Pop(timeout); }
  // The value of a one-result stream (value then completion); fails the test otherwise.
  T One() {
    auto v = Next();
    if (!v || !v->Value) {
      ADD_FAILURE() << "no value: " << (v && v->Error ? net::ErrorText(v->Error) : "nothing came");
      return T{};
    }
    auto end = Next();
    EXPECT_TRUE(end && end->Completed);
    return *v->Value;
  }
  // The error that ended the stream; fails the test when a value or completion came instead.
  std::string ErrorMessage() {
    auto v = Next();
    if (!v || !v->Error) {
      ADD_FAILURE() << "no error came";
      return {};
    }
    return net::ErrorText(v->Error);
  }
  std::size_t Size() { return _notes.Size(); }

 private:
  nettest::Inbox<Note<T>> _notes;
};

}  // namespace backendtest
