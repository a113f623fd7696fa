#include "sharing/settings.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "settings/configuration.h"

namespace orvante::sharing {
namespace {

settings::SharingKeys GoodKeys() {
  settings::SharingKeys keys;
  keys.sids = "YES";
  keys.callsign = "DL1ABC-7";
  keys.latitude = "48.1351";
  keys.longitude = "-11.582";
  keys.norad_id = "99999";
  return keys;
}

TEST(SharingSettings, ConfIniKeysReachTheCheckWithUrlCaseKept) {
  const settings::Configuration c = settings::ParseConfiguration(
      "sids = yes\r\nSIDS_URL = http://Host:8080/Api/\r\ncallsign=dl1abc\r\nLATITUDE=1\r\n"
      "LONGITUDE=2\r\nNORAD_ID=7\r\n",
      "/opt");
  EXPECT_EQ(c.sharing.sids, "YES");
  EXPECT_EQ(c.sharing.url, "http://Host:8080/Api/");
  EXPECT_EQ(c.sharing.callsign, "DL1ABC");
  const SharingCheck check = CheckSharing(c.sharing);
  ASSERT_TRUE(check.settings.has_value());
  EXPECT_EQ(check.settings->url, "http://Host:8080/Api/");
  EXPECT_EQ(check.settings->norad_id, 7);
  EXPECT_FALSE(settings::ParseConfiguration("TCP_PORT=1\r\n", "/opt").sharing.sids.has_value());
}

TEST(SharingSettings, OffUnlessYesWhateverTheOtherKeysSay) {
  for (const char* sids : {"", "NO", "TRUE", "1"}) {
    settings::SharingKeys keys;
    keys.sids = sids;
    keys.latitude = "500";
    const SharingCheck check = CheckSharing(keys);
    EXPECT_FALSE(check.requested) << sids;
    EXPECT_FALSE(check.settings.has_value()) << sids;
    EXPECT_EQ(SharingProblemText(check), "") << sids;
  }
  EXPECT_FALSE(CheckSharing(settings::SharingKeys{}).requested);
}

TEST(SharingSettings, GoodKeysGiveSettingsAndTheDefaultAddress) {
  const SharingCheck check = CheckSharing(GoodKeys());
  ASSERT_TRUE(check.settings.has_value());
  EXPECT_TRUE(check.problems.empty());
  EXPECT_EQ(check.settings->url, "https://db.satnogs.org/api/telemetry/");
  EXPECT_EQ(check.settings->callsign, "DL1ABC-7");
  EXPECT_DOUBLE_EQ(check.settings->latitude, 48.1351);
  EXPECT_DOUBLE_EQ(check.settings->longitude, -11.582);
  EXPECT_EQ(check.settings->norad_id, 99999);
}

TEST(SharingSettings, EachBadKeyIsNamedAndNothingIsSettled) {
  struct Case {
    std::optional<std::string> settings::SharingKeys::*key;
    std::optional<std::string> value;
    const char* problem;
  };
  const Case cases[] = {
      {&settings::SharingKeys::callsign, std::nullopt, "CALLSIGN is missing"},
      {&settings::SharingKeys::callsign, "",
       "CALLSIGN \"\" is not letters and digits with at most one -SSID"},
      {&settings::SharingKeys::callsign, "DL1 ABC",
       "CALLSIGN \"DL1 ABC\" is not letters and digits with at most one -SSID"},
      {&settings::SharingKeys::callsign, "DL1ABC-1-2",
       "CALLSIGN \"DL1ABC-1-2\" is not letters and digits with at most one -SSID"},
      {&settings::SharingKeys::callsign, "DL1ABC-",
       "CALLSIGN \"DL1ABC-\" is not letters and digits with at most one -SSID"},
      {&settings::SharingKeys::callsign, "-7",
       "CALLSIGN \"-7\" is not letters and digits with at most one -SSID"},
      {&settings::SharingKeys::latitude, std::nullopt, "LATITUDE is missing"},
      {&settings::SharingKeys::latitude, "90.0001",
       "LATITUDE \"90.0001\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::latitude, "-91",
       "LATITUDE \"-91\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::latitude, "48,1",
       "LATITUDE \"48,1\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::latitude, "1E1",
       "LATITUDE \"1E1\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::latitude, "NAN",
       "LATITUDE \"NAN\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::latitude, "-",
       "LATITUDE \"-\" is not decimal degrees from -90 to 90"},
      {&settings::SharingKeys::longitude, std::nullopt, "LONGITUDE is missing"},
      {&settings::SharingKeys::longitude, "180.5",
       "LONGITUDE \"180.5\" is not decimal degrees from -180 to 180"},
      {&settings::SharingKeys::longitude, "11.5.8",
       "LONGITUDE \"11.5.8\" is not decimal degrees from -180 to 180"},
      {&settings::SharingKeys::norad_id, std::nullopt, "NORAD_ID is missing"},
      {&settings::SharingKeys::norad_id, "0", "NORAD_ID \"0\" is not a positive whole number"},
      {&settings::SharingKeys::norad_id, "-5", "NORAD_ID \"-5\" is not a positive whole number"},
      {&settings::SharingKeys::norad_id, "12.0",
       "NORAD_ID \"12.0\" is not a positive whole number"},
      {&settings::SharingKeys::norad_id, "99999999999999999999",
       "NORAD_ID \"99999999999999999999\" is not a positive whole number"},
      {&settings::SharingKeys::url, "ftp://db.example/",
       "SIDS_URL \"ftp://db.example/\" is not an http or https address"},
      {&settings::SharingKeys::url, "https://",
       "SIDS_URL \"https://\" is not an http or https address"},
      {&settings::SharingKeys::url, "http://:80/",
       "SIDS_URL \"http://:80/\" is not an http or https address"},
      {&settings::SharingKeys::url, "http://a b/",
       "SIDS_URL \"http://a b/\" is not an http or https address"},
      {&settings::SharingKeys::url, "", "SIDS_URL \"\" is not an http or https address"},
      {&settings::SharingKeys::url, "http://host:8080:90/",
       "SIDS_URL \"http://host:8080:90/\" is not an http or https address"},
      {&settings::SharingKeys::url, "http://[::1/",
       "SIDS_URL \"http://[::1/\" is not an http or https address"},
      {&settings::SharingKeys::url, "http://host:65536/",
       "SIDS_URL \"http://host:65536/\" is not an http or https address"},
      // User information is never echoed, in any message.
      {&settings::SharingKeys::url, "http://user:secret@127.0.0.1/api/",
       "SIDS_URL \"http://127.0.0.1/api/\" holds a user name or password, which is not allowed"},
      {&settings::SharingKeys::url, "http://user:secret@127.0.0.1:8080/api/",
       "SIDS_URL \"http://127.0.0.1:8080/api/\" holds a user name or password, which is not "
       "allowed"},
      {&settings::SharingKeys::url, "ftp://user:secret@db.example/",
       "SIDS_URL \"ftp://db.example/\" is not an http or https address"},
  };
  for (const Case& c : cases) {
    settings::SharingKeys keys = GoodKeys();
    keys.*c.key = c.value;
    const SharingCheck check = CheckSharing(keys);
    EXPECT_TRUE(check.requested);
    EXPECT_FALSE(check.settings.has_value()) << c.problem;
    ASSERT_EQ(check.problems.size(), 1u) << c.problem;
    EXPECT_EQ(check.problems[0], c.problem);
    EXPECT_EQ(SharingProblemText(check), std::string("Frame sharing off: ") + c.problem);
  }
}

TEST(SharingSettings, EdgesOfTheRangesAndUrlFormsAreGood) {
  settings::SharingKeys keys = GoodKeys();
  keys.latitude = "-90";
  keys.longitude = "+180.000";
  keys.callsign = "W1AW";
  keys.url = "HTTP://127.0.0.1:8080";
  ASSERT_TRUE(CheckSharing(keys).settings.has_value());
  keys.url = "https://db.example/api/telemetry/?x=1";
  keys.latitude = ".5";
  ASSERT_TRUE(CheckSharing(keys).settings.has_value());
  keys.url = "http://[::1]:8080/api/";
  ASSERT_TRUE(CheckSharing(keys).settings.has_value());
}

TEST(SharingSettings, AllProblemsAreListedAndLongValuesShortened) {
  settings::SharingKeys keys;
  keys.sids = "YES";
  keys.callsign = std::string(60, 'A') + "/P";
  const SharingCheck check = CheckSharing(keys);
  EXPECT_EQ(SharingProblemText(check),
            "Frame sharing off: CALLSIGN \"" + std::string(40, 'A') +
                "...\" is not letters and digits with at most one -SSID; LATITUDE is missing; "
                "LONGITUDE is missing; NORAD_ID is missing");
}

TEST(SharingSettings, ShippedDefaultLeavesSharingOffAndItsExamplesAreGood) {
  std::ifstream file(std::string(ORVANTE_TEST_DATA_DIR) + "/../../window/conf.ini.default",
                     std::ios::binary);
  ASSERT_TRUE(file.is_open());
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  EXPECT_FALSE(CheckSharing(settings::ParseConfiguration(text, "/opt").sharing).requested);

  std::string uncommented;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    start = end + 1;
    for (const char* key : {"#SIDS", "#CALLSIGN=", "#LATITUDE=", "#LONGITUDE=", "#NORAD_ID="}) {
      if (line.rfind(key, 0) == 0) line.erase(0, 1);
    }
    uncommented += line + "\n";
  }
  const SharingCheck check =
      CheckSharing(settings::ParseConfiguration(uncommented, "/opt").sharing);
  EXPECT_TRUE(check.settings.has_value()) << SharingProblemText(check);
}

}  // namespace
}  // namespace orvante::sharing
