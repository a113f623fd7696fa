/*
 * Checks how limits turn a field's value into a range, and how LimitsMonitor turns a stream of
 * records into events. It also checks the texts, bands and list built from those events. The
 * helpers build a limits table with one field set and a record with one value set. Feed runs CIP
 * temp 1 values through a monitor and returns each event as text. PlainMonitor runs the same
 * debounce rule on every field of every record, and a randomised test requires LimitsMonitor to
 * give exactly its events.
 */
#include "presentation/limits.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>

#include "presentation/limits_list.h"
#include "presentation/value_texts.h"

namespace orvante::presentation {
namespace {

using testing::ElementsAre;
using enum LimitState;

constexpr decoding::FieldIndex kCipTemp1 = 40;
constexpr decoding::FieldIndex kCipTemp2 = 41;
constexpr decoding::FieldIndex kSucceededOpcode = 5;
constexpr decoding::FieldIndex kSystemMode = 136;  // 0 PHOENIX, 1 SAVE, 2 SCID, 3 SCIC
constexpr decoding::FieldIndex kCommandCount = 2;  // no unit, general number text

// The ranges these limits give are: at most -20 is red low, (-20, -10] is yellow low, (-10, 40) is
// green, [40, 50) is yellow high, and 50 or more is red high.
FieldLimits FullLimits(int persistence = 1) {
  FieldLimits limits;
  limits.red_low = -20;
  limits.yellow_low = -10;
  limits.yellow_high = 40;
  limits.red_high = 50;
  limits.persistence = persistence;
  return limits;
}

// The table is value-initialised, so every other field keeps default FieldLimits, and any value of
// those fields is green.
Limits LimitsOf(decoding::FieldIndex field, FieldLimits limits) {
  LimitsTable table{};
  table[static_cast<std::size_t>(field)] = std::move(limits);
  return Limits(std::move(table));
}

// Other fields keep the record's default values, which the LimitsList test expects to read as 0.
decoding::TelemetryRecord RecordWith(decoding::FieldIndex field, double value) {
  decoding::TelemetryRecord record;
  record.Values[static_cast<std::size_t>(field)] = value;
  return record;
}

// A value equal to a limit belongs to the outer range, NaN is always green, and a side with no
// limits stays green. With only yellow_high set, even 1e300 is just yellow high.
TEST(LimitRange, AValueThatReachesALimitIsInThatLimitsRange) {
  FieldLimits only_high;
  only_high.yellow_high = 40;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    FieldLimits limits;
    double value;
    LimitState range;
  } cases[] = {
      {FullLimits(), -25, RedLow},       {FullLimits(), -20, RedLow},
      {FullLimits(), -19.99, YellowLow}, {FullLimits(), -10, YellowLow},
      {FullLimits(), -9.99, Green},      {FullLimits(), 0, Green},
      {FullLimits(), 39.99, Green},      {FullLimits(), 40, YellowHigh},
      {FullLimits(), 49.99, YellowHigh}, {FullLimits(), 50, RedHigh},
      {FullLimits(), inf, RedHigh},      {FullLimits(), -inf, RedLow},
      {FullLimits(), nan, Green},        {only_high, -1e300, Green},
      {only_high, 40, YellowHigh},       {only_high, 1e300, YellowHigh},
      {FieldLimits{}, 1e300, Green},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberRange(c.limits, c.value), c.range) << c.value;
    // The checker's own form of the rule, over bounds with NaN for missing limits.
    EXPECT_EQ(LimitsOf(kCipTemp1, c.limits).RangeOf(kCipTemp1, c.value), c.range) << c.value;
  }
}

// The value's grid text picks Red or Yellow, without a direction. Numeric limits give ranges with
// a direction. When both apply, the more severe result is kept.
TEST(LimitRange, TextFieldsAreCheckedByTheGridsTextAndTheMoreSevereRangeWins) {
  FieldLimits mode;
  mode.yellow_texts = {"SAVE", "SCIC"};
  mode.red_texts = {"PHOENIX"};
  mode.red_high = 3;
  const Limits limits = LimitsOf(kSystemMode, mode);
  EXPECT_EQ(limits.RangeOf(kSystemMode, 0), Red);
  EXPECT_EQ(limits.RangeOf(kSystemMode, 1), Yellow);
  EXPECT_EQ(limits.RangeOf(kSystemMode, 2), Green);
  // 3 is SCIC, which is yellow by text, but red_high = 3 is reached too, so red high wins.
  EXPECT_EQ(limits.RangeOf(kSystemMode, 3), RedHigh);  // yellow by its text, red by number

  FieldLimits opcode;
  opcode.red_texts = {"cmd_opcode_noop"};  // letter case aside
  EXPECT_EQ(LimitsOf(kSucceededOpcode, opcode).RangeOf(kSucceededOpcode, 0), Red);
  EXPECT_EQ(LimitsOf(kSucceededOpcode, opcode).RangeOf(kSucceededOpcode, 1), Green);
}

TEST(LimitRange, AFieldWithoutLimitsIsGreenAndARecordIsColouredWithoutEvents) {
  const Limits limits = LimitsOf(kCipTemp1, FullLimits());
  // Only fields with limits are listed. The value 1e9 in CIP temp 2 stays green because that field
  // has none.
  EXPECT_THAT(limits.LimitedFields(), ElementsAre(kCipTemp1));
  decoding::TelemetryRecord record = RecordWith(kCipTemp1, 55);
  record.Values[kCipTemp2] = 1e9;
  const auto ranges = limits.RangesOf(record);
  EXPECT_EQ(ranges[kCipTemp1], RedHigh);
  EXPECT_EQ(ranges[kCipTemp2], Green);

  // Colouring an imported record leaves the live states as they were.
  LimitsMonitor monitor(limits);
  EXPECT_EQ(monitor.StateOf(kCipTemp1), Green);
  // Persistence is 1, so the first out-of-range sample already raises an event from the monitor's
  // initial Green state.
  EXPECT_THAT(monitor.Check(record, "t1"),
              ElementsAre(LimitEvent{"t1", kCipTemp1, Green, RedHigh, 55}));
  EXPECT_TRUE(Limits().LimitedFields().empty());
}

// Values of CIP temp 1 through a monitor; the events as "value:old>new" texts.
std::vector<std::string> Feed(LimitsMonitor& monitor, const std::vector<double>& values) {
  std::vector<std::string> events;
  int n = 0;
  for (const double value : values) {
    for (const LimitEvent& e : monitor.Check(RecordWith(kCipTemp1, value), std::to_string(++n))) {
      events.push_back(e.time + ":" + std::string(LimitStateName(e.old_state)) + ">" +
                       std::string(LimitStateName(e.new_state)));
    }
  }
  return events;
}

TEST(LimitsMonitor, PersistenceDebouncesBothWays) {
  LimitsMonitor monitor(LimitsOf(kCipTemp1, FullLimits(3)));
  // Two in a row are not enough, the third is; a green sample between starts the count
  // again; a change of range (yellow high, then red high) starts it again too.
  EXPECT_THAT(Feed(monitor, {45, 45, 0, 45, 45, 55, 45, 45, 45}),
              ElementsAre("9:green>yellow high"));
  EXPECT_EQ(monitor.StateOf(kCipTemp1), YellowHigh);
  // Back to green takes three in a row as well.
  EXPECT_THAT(Feed(monitor, {0, 0, 45, 0, 0, 0}), ElementsAre("6:yellow high>green"));
  // Alternating ranges never settle.
  EXPECT_THAT(Feed(monitor, {45, 55, 45, 55, 45, 55}), ElementsAre());

  LimitsMonitor at_once(LimitsOf(kCipTemp1, FullLimits()));
  // With persistence 1 every change of range is reported on its own sample. The repeated -25 adds
  // nothing, and the first 0 is already green.
  EXPECT_THAT(Feed(at_once, {0, -15, -25, -25, 60, 45, 0}),
              ElementsAre("2:green>yellow low", "3:yellow low>red low", "5:red low>red high",
                          "6:red high>yellow high", "7:yellow high>green"));
}

TEST(LimitsMonitor, EventsOfARecordComeInFieldOrderWithTheirValues) {
  LimitsTable table{};
  table[kCipTemp1] = FullLimits();
  table[kCipTemp2] = FullLimits();
  table[kSystemMode].red_texts = {"PHOENIX"};
  LimitsMonitor monitor{Limits(table)};
  decoding::TelemetryRecord record;
  record.Values[kCipTemp1] = 41.25;
  record.Values[kCipTemp2] = -30;
  // Mode 2 is not PHOENIX, so the first check raises events only for the two temperatures, in
  // ascending field order.
  record.Values[kSystemMode] = 2;
  EXPECT_THAT(
      monitor.Check(record, "2022-02-14 00:00:01.000"),
      ElementsAre(LimitEvent{"2022-02-14 00:00:01.000", kCipTemp1, Green, YellowHigh, 41.25},
                  LimitEvent{"2022-02-14 00:00:01.000", kCipTemp2, Green, RedLow, -30}));
  record.Values[kSystemMode] = 0;
  // The temperatures are already in their reported states, so only the mode's change to red is
  // reported.
  EXPECT_THAT(monitor.Check(record, "t2"),
              ElementsAre(LimitEvent{"t2", kSystemMode, Green, Red, 0}));
}

TEST(LimitsMonitor, NewLimitsKeepTheStatesAndAFieldWithoutLimitsReturnsToGreen) {
  LimitsMonitor monitor(LimitsOf(kCipTemp1, FullLimits(2)));
  // Persistence 2 needs the second 45 to switch to yellow high.
  EXPECT_THAT(Feed(monitor, {45, 45}), ElementsAre("2:green>yellow high"));
  // One sample towards red is forgotten with the new limits.
  EXPECT_THAT(Feed(monitor, {55}), ElementsAre());
  monitor.SetLimits(LimitsOf(kCipTemp1, FullLimits(2)));
  // Setting limits keeps the state but drops the one pending red-high sample, so this 55 counts as
  // the first again.
  EXPECT_THAT(Feed(monitor, {55}), ElementsAre());
  EXPECT_EQ(monitor.StateOf(kCipTemp1), YellowHigh);
  monitor.SetLimits(Limits());
  // With no limits, 55 is green, and the change is reported on its first sample.
  EXPECT_THAT(Feed(monitor, {55}), ElementsAre("1:yellow high>green"));
  EXPECT_THAT(Feed(monitor, {55}), ElementsAre());

  // A restored state raises no event while the values stay in it.
  LimitsMonitor restarted(LimitsOf(kCipTemp1, FullLimits()));
  // Restoring a state sets it without an event, so 55 stays quiet and only the move to yellow high
  // is reported.
  restarted.RestoreState(kCipTemp1, RedHigh);
  EXPECT_THAT(Feed(restarted, {55, 45}), ElementsAre("2:red high>yellow high"));
}

// The state machine of every field run plainly, each value through Limits::RangeOf: what
// the monitor, which skips values inside the interval of their field's state, must give.
class PlainMonitor {
 public:
  explicit PlainMonitor(Limits limits) : limits_(std::move(limits)) {}
  // Keeps each field's state but cancels any change in progress, as the monitor is expected to do.
  void SetLimits(Limits limits) {
    limits_ = std::move(limits);
    for (Field& f : fields_) {
      f.candidate = f.state;
      f.count = 0;
    }
  }
  void Check(const decoding::TelemetryRecord& record, const std::string& time,
             std::vector<LimitEvent>& events) {
    for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
      Field& f = fields_[static_cast<std::size_t>(field)];
      const double value = record.Values[static_cast<std::size_t>(field)];
      const LimitState range = limits_.RangeOf(field, value);
      // A sample in the current state cancels any pending change.
      if (range == f.state) {
        f.candidate = range;
        f.count = 0;
        continue;
      }
      // Counts consecutive samples in one range other than the state; a different range restarts
      // the count at 1.
      f.count = range == f.candidate ? f.count + 1 : 1;
      f.candidate = range;
      // Persistence is read from the limits in force now. For example, with 3, the third
      // consecutive sample switches the state and is the value reported.
      if (f.count >= limits_.Of(field).persistence) {
        events.push_back({time, field, f.state, range, value});
        f.state = range;
        f.count = 0;
      }
    }
  }

 private:
  struct Field {
    LimitState state = Green, candidate = Green;
    int count = 0;
  };
  Limits limits_;
  // Value-initialised, so every field starts Green with nothing pending, like the monitor.
  std::array<Field, decoding::FieldCount> fields_{};
};

// Random limits on `fields` fields (texts on the state fields among them), the same
// limits again with every third field's limits gone.
std::pair<Limits, Limits> RandomLimits(std::mt19937& random, int fields) {
  LimitsTable table{};
  std::uniform_int_distribution<int> persistence(1, 3);
  for (decoding::FieldIndex field = 0; field < fields; ++field) {
    FieldLimits& limits = table[static_cast<std::size_t>(field)];
    limits.persistence = persistence(random);
    // Text fields get the first state text as red and, if there are at least two, the last as
    // yellow. One in three also gets red_high = 3, so text and number rules can both apply.
    if (ShowsText(field)) {
      const auto names = StateTexts(field);
      if (!names.empty()) limits.red_texts = {std::string(names.front())};
      if (names.size() > 1) limits.yellow_texts = {std::string(names.back())};
      if (random() % 3 == 0) limits.red_high = 3;
      continue;
    }
    // Each of the four limits is there or not; those there rise over -20, -10, 10, 20.
    const unsigned given = random() % 16;
    if (given & 1) limits.red_low = -20;
    if (given & 2) limits.yellow_low = -10;
    if (given & 4) limits.yellow_high = 10;
    if (given & 8) limits.red_high = 20;
  }
  LimitsTable fewer = table;
  // Clears fields 0, 3, 6 and so on, so after the switch those fields go back to green.
  for (std::size_t field = 0; field < fewer.size(); field += 3)
    fewer[field] = {};
  return {Limits(table), Limits(fewer)};
}

TEST(LimitsMonitor, GivesTheEventsOfThePlainStateMachine) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // Every limit, the numbers beside each, the ends of the number line, whole state values.
  std::vector<double> candidates = {nan, inf, -inf, 0, 1, 2, 3, 4, 5, 0.5, -1e300, 1e300};
  // Each limit, its neighbours on either side by nextafter, and values 3 away test where a range
  // starts and ends.
  for (const double limit : {-20.0, -10.0, 10.0, 20.0}) {
    candidates.insert(candidates.end(), {limit, std::nextafter(limit, -inf),
                                         std::nextafter(limit, inf), limit - 3, limit + 3});
  }
  // A fixed seed makes every run draw the same limits and values.
  std::mt19937 random(7);
  // A few fields (picked one by one) and nearly all (looked at all at once).
  for (const int fields : {12, 137}) {
    auto [limits, fewer] = RandomLimits(random, fields);
    LimitsMonitor monitor(limits);
    PlainMonitor plain(limits);
    std::vector<LimitEvent> got, expected;
    decoding::TelemetryRecord record;
    // Values stay a while, as live values do, and jump now and then.
    for (int n = 0; n < 4000; ++n) {
      // Both monitors switch to the reduced limits at the same sample, in the middle of the run.
      if (n == 2000) {
        monitor.SetLimits(fewer);
        plain.SetLimits(fewer);
      }
      for (double& value : record.Values) {
        // Each value changes with probability 1/4 per record, so most values last several records,
        // long enough for a persistence of up to 3.
        if (random() % 4 == 0) value = candidates[random() % candidates.size()];
      }
      const std::string time = std::to_string(n);
      monitor.Check(record, time, got);
      plain.Check(record, time, expected);
    }
    ASSERT_EQ(got.size(), expected.size()) << fields;
    // More than 1000 events keeps the comparison from passing on an empty or near-empty stream.
    EXPECT_GT(got.size(), 1000u);
    for (std::size_t k = 0; k < got.size(); ++k) {
      EXPECT_EQ(got[k].time, expected[k].time);
      EXPECT_EQ(got[k].field, expected[k].field);
      EXPECT_EQ(got[k].old_state, expected[k].old_state);
      EXPECT_EQ(got[k].new_state, expected[k].new_state);
      // NaN never equals itself, so two NaN values count as a match.
      EXPECT_TRUE(got[k].value == expected[k].value ||
                  (std::isnan(got[k].value) && std::isnan(expected[k].value)));
      // Stops at the first differing event rather than printing every later mismatch.
      if (HasFailure()) break;
    }
  }
}

TEST(LimitTexts, EventTooltipAndValueTextsUseTheGridsTextAndUnit) {
  // The value is shown with the field's cell text and unit, so 41.2 becomes "41.20 C".
  EXPECT_EQ(LimitEventText({"t", kCipTemp1, Green, YellowHigh, 41.2}),
            "CIP temp 1 yellow high (41.20 C)");
  EXPECT_EQ(LimitEventText({"t", kSystemMode, Green, Red, 0}), "curr System Mode red (PHOENIX)");
  EXPECT_EQ(LimitEventText({"t", kCommandCount, RedHigh, Green, 12}), "Cmd rx count green (12)");

  FieldLimits limits = FullLimits(2);
  limits.yellow_low.reset();
  limits.red_high = 50.5;
  // The first line names the state of 45. The removed yellow_low is left out of the list, and the
  // persistence of 2 gets its own line.
  EXPECT_EQ(LimitsTooltip(LimitsOf(kCipTemp1, limits), kCipTemp1, 45),
            "yellow high\nred low -20 C, yellow high 40 C, red high 50.5 C\npersistence 2");
  FieldLimits mode;
  mode.yellow_texts = {"SAVE", "SCIC"};
  mode.red_texts = {"PHOENIX"};
  // The mode tooltip, whose persistence is left at its default, has no persistence line.
  EXPECT_EQ(LimitsTooltip(LimitsOf(kSystemMode, mode), kSystemMode, 2),
            "green\nred texts: PHOENIX; yellow texts: SAVE, SCIC");
  EXPECT_EQ(LimitsTooltip(Limits(), kCipTemp1, 45), "");
  EXPECT_EQ(LimitNumberText(-12.5), "-12.5");
  EXPECT_EQ(LimitNumberText(0.1), "0.1");
  EXPECT_EQ(LimitStateOfNumber(6), Red);
  EXPECT_EQ(LimitStateOfNumber(7), std::nullopt);
}

TEST(LimitBands, ZonesFromTheLowestValuesUp) {
  const double inf = std::numeric_limits<double>::infinity();
  // Zones run from the lowest values up, and the green middle gets no band.
  EXPECT_THAT(
      LimitBands(FullLimits()),
      ElementsAre(LimitBand{-inf, -20, Severity::Red}, LimitBand{-20, -10, Severity::Yellow},
                  LimitBand{40, 50, Severity::Yellow}, LimitBand{50, inf, Severity::Red}));
  FieldLimits yellow_only;
  yellow_only.yellow_low = 1;
  yellow_only.yellow_high = 2;
  // With no red limits, the yellow zones reach out to the infinities.
  EXPECT_THAT(LimitBands(yellow_only), ElementsAre(LimitBand{-inf, 1, Severity::Yellow},
                                                   LimitBand{2, inf, Severity::Yellow}));
  EXPECT_THAT(LimitBands(FieldLimits{}), ElementsAre());
}

TEST(LimitsList, KeepsWhatIsOutNowAndWhatLeftItsLimitsUntilCleared) {
  LimitsList list;
  list.Add({{"10:00", kCipTemp1, Green, YellowHigh, 41},
            {"10:01", kCipTemp1, YellowHigh, RedHigh, 51},
            {"10:02", kCipTemp2, Green, RedLow, -30},
            {"10:03", kCipTemp1, RedHigh, Green, 20},
            {"10:04", kCipTemp1, Green, YellowLow, -12}});
  // Updates the shown values: CIP temp 1 reads -13, and CIP temp 2 reads the record's 0.
  list.UpdateValues(RecordWith(kCipTemp1, -13));
  ASSERT_EQ(list.NowTexts().size(), 2u);
  EXPECT_EQ(list.NowTexts()[0].field, "CIP temp 1");
  EXPECT_EQ(list.NowTexts()[0].value, "-13.00 C");
  EXPECT_EQ(list.NowTexts()[0].state, "yellow low");
  EXPECT_EQ(list.NowTexts()[0].since, "10:04");
  EXPECT_EQ(list.Now()[1].field, kCipTemp2);
  EXPECT_EQ(list.Now()[1].value, 0);  // the record's value of CIP temp 2

  const auto left = list.LeftTexts();
  ASSERT_EQ(left.size(), 2u);
  EXPECT_EQ(left[0].field, "CIP temp 1");
  // CIP temp 1 went out of its limits twice, at 10:00 and at 10:04. Its worst state over both is
  // red high.
  EXPECT_EQ(left[0].times, "2");
  EXPECT_EQ(left[0].first, "10:00");
  EXPECT_EQ(left[0].last, "10:04");
  EXPECT_EQ(left[0].worst, "red high");
  EXPECT_EQ(left[1].times, "1");

  list.ClearLeft();
  EXPECT_TRUE(list.Left().empty());
  EXPECT_EQ(list.Now().size(), 2u);
  // A return to green takes CIP temp 1 off the current list and does not add an entry to the
  // cleared list.
  list.Add({"10:05", kCipTemp1, YellowLow, Green, 0});
  EXPECT_EQ(list.Now().size(), 1u);
  EXPECT_TRUE(list.Left().empty());
}

}  // namespace
}  // namespace orvante::presentation
