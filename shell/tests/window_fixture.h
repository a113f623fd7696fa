/*
 * Shared fixture for the window tests. It builds a real MainWindow over a temporary folder, with a
 * conf.ini and fake key state, file dialog, message box and event pump. StoreBeacon loads a
 * beacon's octets into the frame buffer, stamps it and decodes it the same way a live frame is
 * decoded. FillHistory calls StoreBeacon for beacons 1 to count in order. CountingEventPump counts
 * turns and runs pending Qt events during each one.
 */
#pragma once

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <fstream>
#include <string>

#include "decoding/beacon_decoder.h"
#include "presentation/tests/recording_view.h"
#include "shell/qt/main_window.h"
#include "shell/tests/fake_platform.h"

namespace orvante::shell {

class CountingEventPump : public presentation::EventPump {
 public:
  void Turn() override {
    ++turns;
    QCoreApplication::processEvents();
  }
  int turns = 0;
};

// A beacon from ORVANTE-1 whose values change with n, received at 10:mm:ss on 14 Feb 2022.
inline void StoreBeacon(presentation::AppState& state, int n) {
  decoding::FrameBuffer& frame = state.frame_buffer;
  const char* destination = "CQ    ";
  const char* source = "ORV1  ";
  for (int k = 0; k < 6; ++k) {
    // Positions are 1-based. The destination takes 1 to 6 and the source 8 to 13, each character
    // shifted left one bit, with 0x60 at 7 and 0x61 at 14.
    frame.Store(1 + k, static_cast<std::uint8_t>(destination[k] << 1));
    frame.Store(8 + k, static_cast<std::uint8_t>(source[k] << 1));
  }
  frame.Store(7, 0x60);
  frame.Store(14, 0x61);
  for (int p = 17; p <= decoding::BeaconLength; ++p) {
    // For example, p = 17 and n = 1 give (119 + 13) % 251 = 132.
    frame.Store(p, static_cast<std::uint8_t>((p * 7 + n * 13) % 251));
  }
  char stamp[32];
  // The hour is fixed at 10. For example, n = 75 gives 10:01:15.
  std::snprintf(stamp, sizeof stamp, "2022-02-14 10:%02d:%02d.000", (n / 60) % 60, n % 60);
  state.CurrentRxTimestamp = stamp;
  state.DecodeCurrentFrame();
}

// The real window with fake platform services, started from a folder with conf.ini.
class WindowTest : public testing::Test {
 protected:
  explicit WindowTest(const char* configuration = "TCP_SERVER=localhost\r\nTCP_PORT=8100\r\n") {
    // Passing nullptr starts the window from a folder with no conf.ini.
    if (configuration != nullptr) {
      std::ofstream(folder_.filePath(QStringLiteral("conf.ini")).toStdString(), std::ios::binary)
          << configuration;
    }
    // The platform points at fixture members declared before window_. They are built first and
    // destroyed after the window.
    Platform platform{&keys_, &dialog_, &messages_, &pump_};
    window_ = std::make_unique<MainWindow>(folder_.path(), platform);
  }

  presentation::AppState& state() { return window_->state(); }
  const Form1Controls& form() const { return window_->controls(); }

  void FillHistory(int count) {
    for (int n = 1; n <= count; ++n)
      StoreBeacon(state(), n);
  }

  QTemporaryDir folder_;
  presentation::FakeKeyState keys_;
  FakeFileDialog dialog_;
  FakeMessageBox messages_;
  CountingEventPump pump_;
  std::unique_ptr<MainWindow> window_;
};

}  // namespace orvante::shell
