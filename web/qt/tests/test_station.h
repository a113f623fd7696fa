#pragma once

#include <QAbstractSocket>
#include <QHostAddress>
#include <chrono>
#include <memory>
#include <string>

#include "intake/utc_clock.h"
#include "live/qt/tcp_client.h"
#include "presentation/quiet_view.h"
#include "station/archive_road.h"
#include "station/station.h"
#include "web/qt/web_server.h"
#include "web/station_page_source.h"

namespace orvante::web {

// A station without a window, as the web page's tests and benchmark run it: a client socket
// to a KISS server whose frames are decoded, captured and archived in folder, and the web
// server on a free loopback port.
class TestStation {
 public:
  explicit TestStation(const std::string& folder) {
    station.SetCaptureFolder(folder);
    // As the window does: the (unseen) grid is not drawn again for every frame.
    station.DeferLiveRedraws(true);
    station.SetRollingHistory(true);
    station.SetArchive(std::make_unique<station::ArchiveRoad>(folder + "/archive.sqlite"),
                       "127.0.0.1:0");
    client.SetReceiver([this](std::string_view bytes) {
      station.OnLiveBytes(bytes);
      source.Changed();
    });
    client.SetListener([this] { source.Changed(); });
    port = web.Start(QHostAddress(QHostAddress::LocalHost), 0, nullptr);
  }

  void Connect(std::uint16_t kiss_port) {
    kiss_port_ = kiss_port;
    client.SetRemote("127.0.0.1", kiss_port);
    client.Connect();
  }

  std::string Url(const std::string& path = "/") const {
    return "http://127.0.0.1:" + std::to_string(port) + path;
  }

  presentation::QuietView view;
  presentation::NoKeys keys;
  presentation::NoTurns pump;
  intake::SystemClock clock;
  station::Station station{view, keys, pump, clock};
  live::TcpClient client;
  StationPageSource source{station,
                           [this] {
                             station::ConnectionFacts facts;
                             facts.server = "127.0.0.1";
                             facts.port = kiss_port_;
                             facts.state = client.State() == live::SocketState::Connected
                                               ? "connected"
                                               : "not connected";
                             return facts;
                           },
                           [] {
                             return std::chrono::time_point_cast<std::chrono::milliseconds>(
                                 std::chrono::system_clock::now());
                           }};
  WebService web{source};
  quint16 port = 0;

 private:
  int kiss_port_ = 0;
};

}  // namespace orvante::web
