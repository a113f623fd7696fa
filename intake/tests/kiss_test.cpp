#include "intake/kiss.h"
#include "tests/support/hex.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/beacons.h"

namespace orvante::intake {
namespace {

using test_support::Bytes;

// A beacon in which no octet needs an escape.
std::string Beacon(int n) {
  return test_support::BeaconOctets(n, test_support::KissEscapes::None);
}

TEST(KissUnescape, UndoesEscapesInTwoPasses) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {Bytes({0xDB, 0xDC}), Bytes({0xC0})},
      {Bytes({0xDB, 0xDD}), Bytes({0xDB})},
      {Bytes({0xDB, 0xDD, 0xDC}), Bytes({0xDB, 0xDC})},        // data DB DC travels as DB DD DC
      {Bytes({0x01, 0xDB, 0x02}), Bytes({0x01, 0xDB, 0x02})},  // a lone FESC stays
      {Bytes({0x01, 0xDB}), Bytes({0x01, 0xDB})},
      {Bytes({0xDB, 0xDB, 0xDC}), Bytes({0xDB, 0xC0})},
      {Bytes({0xDB, 0xDD, 0xDD}), Bytes({0xDB, 0xDD})},  // a replaced byte is not looked at again
      {Bytes({0xDB, 0xDC, 0xDB, 0xDD, 0x41}), Bytes({0xC0, 0xDB, 0x41})},
      {"", ""},
  };
  for (const auto& [in, out] : cases)
    EXPECT_EQ(KissUnescape(in), out) << testing::PrintToString(in);
}

// One pass of the unescaping, a byte at a time.
std::string ReplacePairsOneByOne(const std::string& in, char second, char replacement) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == FESC && i + 1 < in.size() && in[i + 1] == second) {
      out.push_back(replacement);
      ++i;
    } else {
      out.push_back(in[i]);
    }
  }
  return out;
}

TEST(KissUnescape, GivesWhatAByteAtATimeReadingGives) {
  // Every string of up to seven bytes drawn from the escape bytes and one plain byte, and
  // longer ones with plain runs between the escapes.
  const std::string alphabet = Bytes({0xDB, 0xDC, 0xDD, 0xC0, 0x41});
  std::vector<std::string> inputs = {""};
  for (std::size_t from = 0; inputs[from].size() < 7; ++from) {
    for (const char byte : alphabet)
      inputs.push_back(inputs[from] + byte);
  }
  for (std::size_t k = 0; k < inputs.size(); k += 97)
    inputs.push_back("plain" + inputs[k] + std::string(40, 'x') + inputs[k / 2] + "end");
  for (const std::string& in : inputs) {
    const std::string expected =
        ReplacePairsOneByOne(ReplacePairsOneByOne(in, TFEND, FEND), TFESC, FESC);
    ASSERT_EQ(KissUnescape(in), expected) << testing::PrintToString(in);
  }
}

TEST(KissFrameOf, EscapesFendAndFescAndFramesWithTheCommandByte) {
  EXPECT_EQ(KissFrameOf(Bytes({0x01, 0xC0, 0xDB, 0xDC, 0xDD})),
            Bytes({0xC0, 0x00, 0x01, 0xDB, 0xDC, 0xDB, 0xDD, 0xDC, 0xDD, 0xC0}));
  EXPECT_EQ(KissFrameOf("", FEND), Bytes({0xC0, 0xDB, 0xDC, 0xC0}));
}

TEST(UnframeChunk, RemovesFendsUnescapesAndDropsTheCommandByte) {
  std::string data = Beacon(1);
  data[10] = FEND;
  const std::string chunk = KissFrameOf(data);
  EXPECT_EQ(chunk.size(), 276u);
  EXPECT_EQ(UnframeChunk(chunk), data);

  // Two frames in one chunk come out joined, the second command byte inside.
  EXPECT_EQ(UnframeChunk(KissFrameOf(Beacon(1)) + KissFrameOf(Beacon(2))).size(), 545u);

  // An FESC separated from its TFEND by FENDs still pairs with it.
  EXPECT_EQ(UnframeChunk(Bytes({0xC0, 0x00, 0x41, 0xDB, 0xC0, 0xC0, 0xDC})), Bytes({0x41, 0xC0}));
  EXPECT_EQ(UnframeChunk(Bytes({0xC0, 0xC0})), "");
}

struct Collected {
  std::vector<std::string> octets;
  std::vector<std::string> raw;
};

Collected FeedAll(KissDeframer& deframer, const std::vector<std::string>& reads) {
  Collected got;
  for (const auto& read : reads) {
    deframer.Feed(read, [&](const KissFrame& frame) {
      got.octets.emplace_back(frame.octets);
      got.raw.emplace_back(frame.raw);
    });
  }
  return got;
}

TEST(KissDeframer, YieldsEveryFrameOfOneRead) {
  std::string first = Beacon(3);
  first[0] = FESC;
  first[1] = FEND;
  const std::string stream = "noise" + KissFrameOf(first) + KissFrameOf(Beacon(4), '\x10');
  KissDeframer deframer;
  const Collected got = FeedAll(deframer, {stream});
  ASSERT_EQ(got.octets.size(), 2u);
  EXPECT_EQ(got.octets[0], first);
  EXPECT_EQ(got.octets[1], Beacon(4));
  EXPECT_EQ(got.raw[0], KissFrameOf(first));
  EXPECT_EQ(got.raw[1], KissFrameOf(Beacon(4), '\x10'));
  EXPECT_EQ(UnframeChunk(got.raw[0]), got.octets[0]);
}

TEST(KissDeframer, JoinsAFrameSplitAtAnyByte) {
  std::string data = Beacon(5);
  data[100] = FEND;
  data[200] = FESC;
  const std::string frame = KissFrameOf(data);
  for (std::size_t cut = 0; cut <= frame.size(); ++cut) {
    KissDeframer deframer;
    const Collected got = FeedAll(deframer, {frame.substr(0, cut), frame.substr(cut)});
    ASSERT_EQ(got.octets.size(), 1u) << cut;
    EXPECT_EQ(got.octets[0], data) << cut;
    EXPECT_EQ(got.raw[0], frame) << cut;
  }
}

TEST(KissDeframer, SharedFendsEmptyFramesAndLeadingBytes) {
  // C0 between two frames both closes the first and opens the second.
  const std::string stream =
      Bytes({0x41, 0x42, 0xC0, 0xC0, 0xC0, 0x00, 0x01, 0xC0, 0x00, 0x02, 0xC0, 0xC0, 0x07});
  KissDeframer deframer;
  const Collected got = FeedAll(deframer, {stream});
  ASSERT_EQ(got.octets.size(), 2u);
  EXPECT_EQ(got.octets[0], Bytes({0x01}));
  EXPECT_EQ(got.octets[1], Bytes({0x02}));
  EXPECT_EQ(got.raw[1], Bytes({0xC0, 0x00, 0x02, 0xC0}));
}

TEST(KissDeframer, DropsAnOverlongFrameAndResynchronises) {
  const std::string overlong(KissDeframer::kMaxFrameBytes + 1, 'x');
  const std::string longest(KissDeframer::kMaxFrameBytes, 'y');
  KissDeframer deframer;
  const Collected got =
      FeedAll(deframer, {FEND + overlong.substr(0, 3000), overlong.substr(3000) + "zzz",
                         FEND + longest + FEND + KissFrameOf(Beacon(6))});
  ASSERT_EQ(got.octets.size(), 2u);
  EXPECT_EQ(got.octets[0], longest.substr(1));
  EXPECT_EQ(got.octets[1], Beacon(6));
  EXPECT_EQ(deframer.overlong_dropped(), 1u);

  // Within one read as well.
  KissDeframer same_read;
  const Collected got2 = FeedAll(same_read, {FEND + overlong + KissFrameOf(Beacon(7))});
  ASSERT_EQ(got2.octets.size(), 1u);
  EXPECT_EQ(got2.octets[0], Beacon(7));
  EXPECT_EQ(same_read.overlong_dropped(), 1u);
}

TEST(KissDeframer, ResetForgetsAPartialFrame) {
  KissDeframer deframer;
  const std::string frame = KissFrameOf(Beacon(8));
  Collected got = FeedAll(deframer, {frame.substr(0, 100)});
  EXPECT_TRUE(deframer.Reset());  // a frame was cut off
  got = FeedAll(deframer, {frame.substr(100), frame});
  ASSERT_EQ(got.octets.size(), 1u);
  EXPECT_EQ(got.octets[0], Beacon(8));
  EXPECT_FALSE(deframer.Reset());  // between frames nothing is lost
}

}  // namespace
}  // namespace orvante::intake
