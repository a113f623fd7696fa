#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>
#include <string>

#include "intake/utc_clock.h"
#include "live/live_connection.h"
#include "live/qt/qt_timers.h"
#include "presentation/quiet_view.h"
#include "presentation/view.h"
#include "service/link_targets.h"
#include "service/service_log.h"
#include "service/service_status.h"
#include "station/live_road.h"
#include "station/station_report.h"

namespace orvante::service {

// One KISS server of the service: its socket, its connection that is always tried again
// (after 1 s, doubling up to 60 s), and its own live road with its counts, writing to the
// shared capture folder, archive and sharing outbox. Events go to the log as one line each.
class ServerLink : public QObject {
 public:
  using Show = station::LiveRoad::Show;
  // After each read that held bytes (false), and after each change of the connection's
  // state (true).
  using Changed = std::function<void(ServerLink& link, bool state_changed)>;

  ServerLink(LinkTarget target, intake::Clock& clock, Log& log, Show show, Changed changed);
  ~ServerLink() override;

  station::LiveRoad& road() { return road_; }
  const station::LiveRoad& road() const { return road_; }
  const std::string& name() const { return name_; }
  // Its first connection attempt.
  void Start();
  // "Connected", "Connecting", "Error", ... as the window's connection line says.
  std::string StateText() const;
  // The connection as the station report shows it, at now (UTC seconds).
  station::ConnectionFacts Facts(long long now) const;

 private:
  // The window's one-second refresh of its connection line; the service logs changes as
  // they come instead, so that an idle service does not wake up.
  // What the connection tells the window's status line goes to the log.
  class LogView : public presentation::QuietView {
   public:
    LogView(Log& log, const std::string& name) : log_(log), name_(name) {}
    void SetStatus(const std::string& text) override { log_.Warning(name_ + ": " + text); }

   private:
    Log& log_;
    const std::string& name_;
  };

  void OnBytes(std::string_view bytes);
  void OnSocketChanged();

  LinkTarget target_;
  std::string name_;
  Log& log_;
  Show show_;
  Changed changed_;
  LogView view_;
  std::unique_ptr<QObject> socket_owner_;
  live::TcpSocket* socket_ = nullptr;
  live::NoRefreshTimer no_timer_;
  QTimer retry_timer_;
  live::QtOneShotTimer retry_adapter_{retry_timer_};
  std::unique_ptr<live::LiveConnection> connection_;
  station::LiveRoad road_;
  std::string logged_state_;
  std::string capture_error_;
};

}  // namespace orvante::service
