/*
 * Builds the real MainWindow for tests in a temporary folder, over fake key, file-dialog,
 * message-box and event-pump services. WindowTest writes conf.ini before the window starts,
 * because the window reads it as it is built. StoreBeacon then puts a beacon into the window's
 * station. The services are members declared before window_, so the window is destroyed before
 * anything its Platform points at.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "presentation/tests/recording_view.h"
#include "station/tests/fake_platform.h"
#include "station/tests/station_test_access.h"
#include "tests/support/capture_files.h"
#include "window/main_window.h"

namespace orvante::window {

using test_support::BeaconOctets;
using test_support::BeaconStamp;
using test_support::CaptureBytes;

class CountingEventPump : public presentation::EventPump {
 public:
  // Each Turn runs the pending Qt events once and counts it, so tests can see how often the code
  // yields.
  void Turn() override {
    ++turns;
    QCoreApplication::processEvents();
  }
  int turns = 0;
};

// Stores beacon n with its receive time and decodes it, as an intake would.
inline void StoreBeacon(station::Station& station, int n) {
  const std::string octets = BeaconOctets(n);
  Buffer(station).StoreRun(std::vector<std::uint8_t>(octets.begin(), octets.end()), 1);
  // Stamped after storing and before decoding, so the decode sees beacon n's receive time.
  SetCurrentRxTimestamp(station, BeaconStamp(n));
  station.DecodeCurrentFrame();
}

// The real window with fake platform services, started from a folder with conf.ini.
class WindowTest : public testing::Test {
 protected:
  // Passing nullptr writes no conf.ini at all, which gives a start with no configuration.
  explicit WindowTest(const char* configuration = "TCP_SERVER=localhost\r\nTCP_PORT=8100\r\n") {
    if (configuration != nullptr) {
      std::ofstream(folder_.filePath(QStringLiteral("conf.ini")).toStdString(), std::ios::binary)
          << configuration;
    }
    Platform platform{&keys_, &dialog_, &messages_, &pump_};
    window_ = std::make_unique<MainWindow>(folder_.path(), platform);
  }

  station::Station& station() { return window_->station(); }
  const Form1Controls& form() const { return window_->controls(); }

  void FillHistory(int count) {
    for (int n = 1; n <= count; ++n)
      StoreBeacon(station(), n);
  }

  QTemporaryDir folder_;
  presentation::FakeKeyState keys_;
  station::FakeFileDialog dialog_;
  station::FakeMessageBox messages_;
  CountingEventPump pump_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace orvante::window
