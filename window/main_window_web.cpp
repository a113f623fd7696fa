// The web page of the window's station (WEB=YES).
#include <QHostAddress>
#include <cstdio>

#include "sharing/qt/sharing_wiring.h"
#include "web/qt/web_server.h"
#include "window/display_text.h"
#include "window/live_wiring.h"
#include "window/main_window.h"

namespace orvante::window {

// With the web page off, nothing is parsed or built and no status is set.
void MainWindow::StartWebPage() {
  if (!configuration_.web.on) return;
  QHostAddress address;
  quint16 port = 0;
  QString error;
  const QString listen = Latin1(configuration_.web.listen);
  // An unreadable WEB_LISTEN only leaves its reason in the status line; no page source or service
  // is made.
  if (!web::ParseListenAddress(listen, &address, &port, &error)) {
    SetStatus("web page not served: WEB_LISTEN " + error.toStdString());
    return;
  }
  page_source_ = std::make_unique<web::StationPageSource>(
      station_, [this] { return ConnectionFactsNow(); }, &sharing::SharingWiring::Now);
  page_source_->SetLimits(&station_.limits());
  // The callback appends the limits section and a section of the configuration's problems to the
  // report it is handed.
  page_source_->SetMoreSections([this](station::StationReport& report) {
    report.push_back(station::LimitsSection(LimitsFactsNow(), station_.limits_list()));
    report.push_back(station::SettingsSection(configuration_.problems));
  });
  web_service_ = std::make_unique<web::WebService>(*page_source_);
  // A start that returns 0 has failed: the service is dropped, so web_service_ stays null and no
  // change hook is set.
  if (web_service_->Start(address, port, &error) == 0) {
    SetStatus("web page not served at " + configuration_.web.listen + ": " + error.toStdString());
    web_service_.reset();
    return;
  }
  // Set only once the page is served, so the page source is told whenever the live wiring reports
  // a change.
  live_->SetAfterChange([this] { page_source_->Changed(); });
  // An address other computers reach is said at start.
  std::fprintf(stderr, "web page served at http://%s/%s\n", configuration_.web.listen.c_str(),
               address.isLoopback() ? "" : " (reachable from other computers)");
}

}  // namespace orvante::window
