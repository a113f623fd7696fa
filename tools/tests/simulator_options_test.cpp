/*
 * Exercises ParseSimulatorOptions through the small Parse wrapper, reading the help flag, the
 * error text and the options of each ParsedSimulatorOptions. The tests pin the defaults when no
 * argument is given, every option at its lowest and highest accepted value, each mode name, the
 * help flag winning over whatever follows it, and the exact error text for each kind of bad input.
 * An empty error string is the sign that parsing succeeded.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/kiss_simulator.h"

namespace orvante::tools {
namespace {

// Takes the vector by value, so the tests can pass braced lists of literals directly.
ParsedSimulatorOptions Parse(std::vector<std::string> arguments) {
  return ParseSimulatorOptions(arguments);
}

TEST(SimulatorOptions, DefaultsWithoutArguments) {
  const ParsedSimulatorOptions parsed = Parse({});
  EXPECT_FALSE(parsed.help);
  EXPECT_EQ(parsed.error, "");
  EXPECT_EQ(parsed.options.port, 8001);
  EXPECT_EQ(parsed.options.rate, 1);
  EXPECT_EQ(parsed.options.count, 1000);
  EXPECT_EQ(parsed.options.seed, 1u);
  EXPECT_EQ(parsed.options.mode, DeliveryMode::One);
}

TEST(SimulatorOptions, TakesEveryOptionAtItsLimits) {
  const ParsedSimulatorOptions low =
      Parse({"--port", "0", "--rate", "0.01", "--count", "0", "--seed", "0", "--mode", "split"});
  EXPECT_EQ(low.error, "");
  EXPECT_EQ(low.options.port, 0);
  EXPECT_EQ(low.options.rate, 0.01);
  EXPECT_EQ(low.options.count, 0);
  EXPECT_EQ(low.options.seed, 0u);
  EXPECT_EQ(low.options.mode, DeliveryMode::Split);

  const ParsedSimulatorOptions high = Parse({"--port", "65535", "--rate", "10000", "--count",
                                             "100000000", "--seed", "1e15", "--mode", "hostile"});
  EXPECT_EQ(high.error, "");
  EXPECT_EQ(high.options.port, 65535);
  EXPECT_EQ(high.options.rate, 10000);
  EXPECT_EQ(high.options.count, 100'000'000);
  EXPECT_EQ(high.options.seed, 1'000'000'000'000'000u);
  EXPECT_EQ(high.options.mode, DeliveryMode::Hostile);

  EXPECT_EQ(Parse({"--port", "9", "--port", "10"}).options.port, 10);  // the last one counts
}

TEST(SimulatorOptions, EveryModeByName) {
  const std::pair<const char*, DeliveryMode> modes[] = {
      {"one", DeliveryMode::One},       {"split", DeliveryMode::Split},
      {"merged", DeliveryMode::Merged}, {"noise", DeliveryMode::Noise},
      {"abort", DeliveryMode::Abort},   {"hostile", DeliveryMode::Hostile}};
  for (const auto& [name, mode] : modes) {
    const ParsedSimulatorOptions parsed = Parse({"--mode", name});
    EXPECT_EQ(parsed.error, "") << name;
    EXPECT_EQ(parsed.options.mode, mode) << name;
  }
}

TEST(SimulatorOptions, HelpWinsOverLaterArguments) {
  for (const auto& arguments : std::vector<std::vector<std::string>>{
           {"--help"}, {"-h"}, {"--port", "1", "--help", "--bogus"}, {"-h", "--port"}}) {
    const ParsedSimulatorOptions parsed = Parse(arguments);
    EXPECT_TRUE(parsed.help) << testing::PrintToString(arguments);
    EXPECT_EQ(parsed.error, "") << testing::PrintToString(arguments);
  }
}

TEST(SimulatorOptions, ErrorsNameTheOptionAndItsValue) {
  const struct {
    std::vector<std::string> arguments;
    const char* error;
  } cases[] = {
      {{"--port", "65536"}, "bad value for --port: 65536"},
      {{"--port", "-1"}, "bad value for --port: -1"},
      {{"--port", "80.5"}, "bad value for --port: 80.5"},
      {{"--port", "80x"}, "bad value for --port: 80x"},
      {{"--port", ""}, "bad value for --port: "},
      {{"--rate", "0"}, "bad value for --rate: 0"},
      {{"--rate", "10001"}, "bad value for --rate: 10001"},
      {{"--rate", "fast"}, "bad value for --rate: fast"},
      {{"--count", "-1"}, "bad value for --count: -1"},
      {{"--count", "2.5"}, "bad value for --count: 2.5"},
      {{"--count", "100000001"}, "bad value for --count: 100000001"},
      {{"--seed", "0.5"}, "bad value for --seed: 0.5"},
      {{"--seed", "2e15"}, "bad value for --seed: 2e15"},
      {{"--mode", "One"}, "bad value for --mode: One"},
      {{"--mode", ""}, "bad value for --mode: "},
      {{"--port"}, "--port needs a value"},
      {{"--rate", "2", "--count"}, "--count needs a value"},
      {{"port"}, "unknown option port"},
      {{"--speed", "3"}, "unknown option --speed"},
      {{"--port", "65536", "--speed", "3"}, "bad value for --port: 65536"},  // the first fault
  };
  // Each case also shows that an error never sets the help flag.
  for (const auto& c : cases) {
    const ParsedSimulatorOptions parsed = Parse(c.arguments);
    EXPECT_EQ(parsed.error, c.error) << testing::PrintToString(c.arguments);
    EXPECT_FALSE(parsed.help);
  }
}

}  // namespace
}  // namespace orvante::tools
