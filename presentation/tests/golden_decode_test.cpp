/*
 * Decodes each hex line of beacons.hex as one whole beacon and checks every field against a
 * reference file. For each field it writes the caption, the exact double, the general number text
 * and the cell text into one text. It then compares that text with beacons.expected. The frames
 * share one FrameHistory, so each decoded record is read back from it by the count the decoder
 * returns. On a mismatch the whole text is also written to beacons.actual in the working
 * directory, so it can be diffed.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "decoding/beacon_decoder.h"
#include "decoding/field_catalogue.h"
#include "presentation/number_text.h"
#include "presentation/value_texts.h"
#include "tests/support/hex.h"
#include "tests/support/temp_folder.h"

namespace orvante::presentation {
namespace {

// Every value of a few whole frames: the exact double, its general number text and the
// text of its cell, against a file checked by hand and by an independent calculation.
TEST(GoldenDecode, WholeFramesGiveTheExpectedValuesAndTexts) {
  const std::string dir = ORVANTE_TEST_DATA_DIR "/decoding/";
  std::istringstream frames(test_support::ReadFile(dir + "beacons.hex"));
  decoding::FrameHistory history;
  std::string actual;
  std::string hex;
  int n = 0;
  while (std::getline(frames, hex)) {
    // Each line must hold exactly two hex digits per octet of a beacon. A short or long line stops
    // the test before decoding.
    ASSERT_EQ(hex.size(), 2u * decoding::BeaconLength);
    decoding::FrameBuffer frame;
    frame.StoreRun(test_support::OctetsOfHex(hex), 1);
    const decoding::DecodeResult result = decoding::DecodeBeacon(frame, "rx", history);
    const decoding::TelemetryRecord& record = history.RecordAt(result.count);
    actual += "frame " + std::to_string(++n) + "\n";
    actual += "address " + result.address_line + "\n";
    actual += "obc " + record.ObcTimestamp + "\n";
    for (decoding::FieldIndex field = 0; field < decoding::FieldCount; ++field) {
      const double value = record.Values[static_cast<std::size_t>(field)];
      char exact[40];
      // %.17g prints enough digits to tell any two doubles apart, so a change in the last bit of a
      // value shows up in the text.
      std::snprintf(exact, sizeof exact, "%.17g", value);
      actual += std::to_string(field) + ";" + std::string(decoding::FieldCaption(field)) + ";" +
                exact + ";" + GeneralNumberText(value) + ";" + ValueText(field, value) + "\n";
    }
  }
  const std::string expected = test_support::ReadFile(dir + "beacons.expected");
  if (actual != expected) {
    // The file is written only on failure, and the expectation below still fails and names the
    // file.
    std::ofstream("beacons.actual", std::ios::binary) << actual;
  }
  EXPECT_EQ(actual, expected) << "the decoded texts are in beacons.actual";
}

}  // namespace
}  // namespace orvante::presentation
