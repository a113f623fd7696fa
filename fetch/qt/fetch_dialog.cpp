/*
 * Shows a running DbFetcher in a small dialog with a progress label, a counts label and one
 * button, and starts the fetch in the constructor. Each notification refreshes both labels from
 * the job; the first time the job is done the button turns to Close and on_done is called, once,
 * guarded by done_told_.
 */
#include "fetch/qt/fetch_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "presentation/qt/latin1.h"

namespace orvante::fetch {
using presentation::Latin1;

FetchDialog::FetchDialog(FetchRequest request, FrameSink& sink, Done on_done, QWidget* parent)
    : QDialog(parent),
      on_done_(std::move(on_done)),
      progress_(new QLabel(this)),
      counts_(new QLabel(this)),
      button_(new QPushButton(tr("Cancel"), this)) {
  setWindowTitle(tr("Fetch from SatNOGS DB"));
  setObjectName(QStringLiteral("FetchDialog"));
  progress_->setObjectName(QStringLiteral("FetchProgress"));
  progress_->setWordWrap(true);
  progress_->setMinimumWidth(420);
  counts_->setObjectName(QStringLiteral("FetchCounts"));
  button_->setObjectName(QStringLiteral("FetchButton"));
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(progress_);
  layout->addWidget(counts_);
  layout->addWidget(button_, 0, Qt::AlignRight);
  connect(button_, &QPushButton::clicked, this, &FetchDialog::reject);
  // Set before Start, because Start's first step already notifies and its progress text would
  // otherwise be missed.
  fetcher_.SetListener([this] { Show(); });
  fetcher_.Start(std::move(request), sink);
}

void FetchDialog::Show() {
  const FetchJob& job = *fetcher_.job();
  progress_->setText(Latin1(job.text()));
  counts_->setText(tr("Pages: %1    Frames: %2").arg(job.pages()).arg(job.frames()));
  // The listener fires again after the end; done_told_ keeps on_done to a single call.
  if (!job.done() || done_told_) return;
  done_told_ = true;
  button_->setText(tr("Close"));
  if (on_done_) on_done_(job);
}

void FetchDialog::reject() {
  if (fetcher_.running()) {
    // The first click stops the fetch and leaves the outcome on show; the next one closes.
    fetcher_.Cancel();
    return;
  }
  QDialog::reject();
}

}  // namespace orvante::fetch
