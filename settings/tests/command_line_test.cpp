/*
 * Checks ParseProgramArguments on whole argument lists: the action it picks and the exact error
 * text. The toolkit's own options (-platform with a value, -style=..., -reverse) pass through to
 * Run. The first bad argument decides the result.
 */
#include "settings/command_line.h"

#include <gtest/gtest.h>

#include <vector>

namespace orvante::settings {
namespace {

using Action = ProgramRequest::Action;

TEST(ProgramArguments, HelpVersionAndTheToolkitsOptions) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    std::string error;
  };
  // "--bogus" before "--help" still gives a usage error. Positional words and a lone "-" are
  // rejected. A valueless toolkit option given "=1", or a value option given nothing, is an error.
  const Case cases[] = {
      {{}, Action::Run, ""},
      {{"--help"}, Action::Help, ""},
      {{"-h"}, Action::Help, ""},
      {{"--version"}, Action::Version, ""},
      {{"-platform", "offscreen", "--version"}, Action::Version, ""},
      {{"-platform", "offscreen"}, Action::Run, ""},
      {{"--platform", "xcb", "-style=fusion", "-reverse"}, Action::Run, ""},
      {{"--bogus"}, Action::UsageError, "unknown option '--bogus'"},
      {{"-reverse=1"}, Action::UsageError, "unknown option '-reverse=1'"},
      {{"--bogus", "--help"}, Action::UsageError, "unknown option '--bogus'"},
      {{"-"}, Action::UsageError, "unexpected argument '-'"},
      {{"pass.kss"}, Action::UsageError, "unexpected argument 'pass.kss'"},
      {{"-style"}, Action::UsageError, "option '-style' needs a value"},
  };
  for (const Case& c : cases) {
    const ProgramRequest request = ParseProgramArguments(c.args);
    // PrintToString names the failing argument list.
    EXPECT_EQ(request.action, c.action) << testing::PrintToString(c.args);
    EXPECT_EQ(request.error, c.error) << testing::PrintToString(c.args);
  }
}

}  // namespace
}  // namespace orvante::settings
