#pragma once

#include <QDialog>
#include <functional>

#include "fetch/qt/db_fetcher.h"

class QLabel;
class QPushButton;

namespace orvante::fetch {

// "Fetch from SatNOGS DB...": the fetch of a chosen range with its progress (what it does,
// pages and frames so far, a throttle's wait) and Cancel, which keeps what came. Once the
// fetch ends the button reads Close, and on_done(job) is called once, for the window to load
// the newest records of the range as "Open Archive..." does and to show the outcome in the
// status line.
class FetchDialog : public QDialog {
  Q_OBJECT

 public:
  using Done = std::function<void(const FetchJob& job)>;

  FetchDialog(FetchRequest request, FrameSink& sink, Done on_done, QWidget* parent = nullptr);

  QLabel* progress() const { return progress_; }
  QLabel* counts() const { return counts_; }
  QPushButton* button() const { return button_; }
  const DbFetcher& fetcher() const { return fetcher_; }

 protected:
  void reject() override;

 private:
  void Show();

  DbFetcher fetcher_;
  Done on_done_;
  bool done_told_ = false;
  QLabel* progress_;
  QLabel* counts_;
  QPushButton* button_;
};

}  // namespace orvante::fetch
