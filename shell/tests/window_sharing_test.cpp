// Frame sharing as the window starts it from conf.ini.
#include <QLineEdit>

#include "shell/tests/window_fixture.h"

namespace orvante::shell {
namespace {

// Fixture whose conf.ini gives a CALLSIGN with a space in it, so the window must refuse to start
// sharing.
class WindowWithBadSharingKey : public WindowTest {
 protected:
  WindowWithBadSharingKey()
      : WindowTest(
            "TCP_SERVER=127.0.0.1\r\nTCP_PORT=8001\r\nSIDS=YES\r\nCALLSIGN=DL1 ABC\r\n"
            "LATITUDE=48.1\r\nLONGITUDE=11.5\r\nNORAD_ID=99999\r\n") {}
};

// A refused key leaves sharing off and unwilling to share a live frame, and the status line quotes
// the rejected value.
TEST_F(WindowWithBadSharingKey, StaysOffAndTheStatusLineNamesTheKey) {
  EXPECT_FALSE(station().sharing().on());
  EXPECT_FALSE(station().sharing().SharesLiveFrame(272));
  EXPECT_EQ(form().status_line->text().toStdString(),
            "Frame sharing off: CALLSIGN \"DL1 ABC\" is not letters and digits with at most one "
            "-SSID");
}

// The base fixture's conf.ini is expected to leave sharing off without any text on the status
// line.
TEST_F(WindowTest, WithoutTheKeySharingIsOffAndSilent) {
  EXPECT_FALSE(station().sharing().on());
  EXPECT_EQ(form().status_line->text().toStdString(), "");
}

}  // namespace
}  // namespace orvante::shell
