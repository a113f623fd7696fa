// The notifications reach a real Unix datagram socket named by NOTIFY_SOCKET.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "service/system_notifier.h"
#include "service/tests/notify_listener.h"
#include "tests/support/temp_folder.h"

namespace orvante::service {
namespace {

// Sets a variable, overwriting any earlier value, for the object's lifetime; on destruction it is
// unset rather than given back its earlier value. The name is kept as a pointer, so it must
// outlive the object, as the string literals here do.
struct Environment {
  Environment(const char* name, const std::string& value) : name_(name) {
    setenv(name, value.c_str(), 1);
  }
  ~Environment() { unsetenv(name_); }
  const char* name_;
};

TEST(SystemNotifier, SendsReadyStatusWatchdogAndStoppingToTheSocket) {
  test_support::TempFolder dir;
  NotifyListener listener(dir / "notify");
  ASSERT_TRUE(listener.bound());
  // Set before the notifier is made, since listening() is expected true right after construction.
  const Environment socket("NOTIFY_SOCKET", listener.path());
  SystemNotifier notifier;
  EXPECT_TRUE(notifier.listening());

  // Ready carries the status in the same datagram, so the identical Status after it adds no
  // message.
  notifier.Ready("1 of 2 servers connected");
  notifier.Status("1 of 2 servers connected");  // unchanged: not sent again
  notifier.Status("2 of 2 servers connected");
  notifier.Watchdog();
  notifier.Stopping("stopping (SIGTERM)");
  listener.Collect(1000);
  EXPECT_EQ(listener.messages(),
            (std::vector<std::string>{"READY=1\nSTATUS=1 of 2 servers connected",
                                      "STATUS=2 of 2 servers connected", "WATCHDOG=1",
                                      "STOPPING=1\nSTATUS=stopping (SIGTERM)"}));
}

TEST(SystemNotifier, WatchdogEveryHalfIntervalOnlyForThisProcess) {
  // 3000000 microseconds is 3 s; half of it is the 1500 ms expected below.
  const Environment usec("WATCHDOG_USEC", "3000000");
  {
    const Environment pid("WATCHDOG_PID", std::to_string(getpid()));
    EXPECT_EQ(SystemNotifier().watchdog_interval(), std::chrono::milliseconds(1500));
  }
  {
    const Environment pid("WATCHDOG_PID", std::to_string(getpid() + 1));
    EXPECT_FALSE(SystemNotifier().watchdog_interval());
  }
  // The inner Environment unset WATCHDOG_PID on leaving its scope; with no PID at all the interval
  // is still given.
  EXPECT_EQ(SystemNotifier().watchdog_interval(), std::chrono::milliseconds(1500));
}

TEST(SystemNotifier, WithoutASocketNothingIsSentAndNothingFails) {
  // An inherited NOTIFY_SOCKET would make the notifier listen.
  unsetenv("NOTIFY_SOCKET");
  SystemNotifier notifier;
  EXPECT_FALSE(notifier.listening());
  notifier.Ready("x");
  notifier.Watchdog();
  EXPECT_FALSE(notifier.watchdog_interval());
}

}  // namespace
}  // namespace orvante::service
