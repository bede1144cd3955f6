// The command queue's promise that the phase steps of the match stand on: an entry's completion
// runs after it has played and before the next entry starts, and what a completion enqueues
// plays next without the queue going idle.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/shell/widgets/shell_ui_test.hpp"
#include "tests/support/run_until_idle.hpp"

namespace {

class QueueOrderTest : public shell_testing::ShellUiTest {};

TEST_F(QueueOrderTest, ACompletionRunsBeforeTheNextEntryStarts) {
  auto& queue = ::Common::CommandQueue::Instance();
  std::vector<std::string> events;
  auto entry = [&events](const std::string& name, double length) {
    tween::Sequence s;
    s.InsertCallback(0, [&events, name] { events.push_back(name + " starts"); });
    s.AppendInterval(length);
    return s;
  };
  queue.Enqueue(entry("a", 0.5), [&] {
    events.push_back("a completes");
    // Queued from inside the completion, the way a phase step publishes new animations.
    queue.Enqueue(entry("c", 0), [&events] { events.push_back("c completes"); });
    EXPECT_TRUE(queue.IsPlaying());
  });
  queue.Enqueue(entry("b", 0.25), [&events] { events.push_back("b completes"); });
  orvane_testing::RunUntilIdle(app());
  EXPECT_EQ(events, (std::vector<std::string>{"a starts", "a completes", "b starts", "b completes", "c starts",
                                              "c completes"}));
}

}  // namespace
