// The main window's "Fetch from SatNOGS DB...": the API token, the range, the fetch.
#include <QAction>
#include <filesystem>

#include "fetch/qt/fetch_dialog.h"
#include "settings/configuration_writer.h"
#include "settings/small_file.h"
#include "window/main_window.h"

namespace orvante::window {
namespace {

// conf.ini with SATNOGS_DB_TOKEN set; empty when stored, else why not (never the token).
std::string StoreToken(const std::string& path, const std::string& token) {
  if (path.empty()) return "no conf.ini to keep it in";
  std::string text;
  std::string error;
  std::error_code missing;
  if (std::filesystem::exists(path, missing) &&
      !settings::ReadSmallFile(path, settings::kConfigurationMaxBytes, text, error)) {
    return error;
  }
  return settings::WriteConfigurationFile(
      path, settings::SetConfigurationKey(text, "SATNOGS_DB_TOKEN", token));
}

}  // namespace

void MainWindow::OnFetchFromDb() {
  if (fetch_dialog_) {
    fetch_dialog_->raise();
    fetch_dialog_->activateWindow();
    return;
  }
  settings::SatnogsDbSettings& db = configuration_.satnogs_db;
  const std::string norad_id = configuration_.sharing.norad_id.value_or(std::string());
  if (norad_id.empty()) {
    SetStatus("SatNOGS DB: NORAD_ID is not set in conf.ini");
    return;
  }
  std::unique_ptr<station::FetchSink> sink = station_.MakeFetchSink();
  if (!sink) return;
  if (!db.token) {
    std::optional<std::string> token = token_prompt_.AskToken();
    if (!token) {
      SetStatus("SatNOGS DB: no API token given (SATNOGS_DB_TOKEN in conf.ini)");
      return;
    }
    db.token = std::move(token);
    // Asked once: kept for this run even when conf.ini cannot take it.
    const std::string not_stored = StoreToken(configuration_file_, *db.token);
    if (!not_stored.empty()) {
      SetStatus("SatNOGS DB: the API token is used but not kept in " + configuration_file_ + ": " +
                not_stored);
    }
  }
  const std::optional<archive::TimeRange> range = archive_dialog_.ChooseRange(nullptr);
  if (!range) return;

  fetch::FetchRequest request;
  request.base_url = db.url;
  request.norad_id = norad_id;
  request.token = *db.token;
  request.range = *range;
  fetch_sink_ = std::move(sink);
  fetch_dialog_ = new fetch::FetchDialog(
      std::move(request), *fetch_sink_,
      [this](const fetch::FetchJob& job) { station_.FinishFetch(job, *fetch_sink_); }, this);
  fetch_dialog_->setAttribute(Qt::WA_DeleteOnClose);
  // The dialog's fetcher and job are gone by then; the sink they wrote into may go too.
  connect(fetch_dialog_, &QObject::destroyed, this, [this] { fetch_sink_.reset(); });
  fetch_dialog_->open();
}

}  // namespace orvante::window
