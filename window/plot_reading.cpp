/*
 * Runs archive reads in order on a thread of their own. Each Run queues a lambda on a worker
 * object moved to thread_, and that lambda opens the archive on first use. The job's answer, or a
 * call of failed with the error's text, is queued back to the reader, which lives on the window's
 * thread.
 */
#include "window/plot_reading.h"

#include <QMetaObject>
#include <utility>

namespace orvante::window {

PlotArchiveReader::PlotArchiveReader(std::string path, QObject* parent)
    : QObject(parent), path_(std::move(path)), worker_(new QObject) {
  thread_.setObjectName(QStringLiteral("plot reader"));
  worker_->moveToThread(&thread_);
  thread_.start();
}

PlotArchiveReader::~PlotArchiveReader() {
  thread_.quit();
  thread_.wait();
  delete worker_;
}

void PlotArchiveReader::Run(Job job, Failed failed) {
  QMetaObject::invokeMethod(
      worker_,
      [this, job = std::move(job), failed = std::move(failed)] {
        std::function<void()> answer;
        try {
          if (!archive_) archive_ = std::make_unique<archive::Archive>(path_);
          answer = job(*archive_);
        } catch (const archive::ArchiveError& error) {
          // Dropped so that the next job opens the archive afresh.
          archive_.reset();
          answer = [failed, reason = std::string(error.what())] { failed(reason); };
        }
        // Handed to the window's thread; dropped there when the reader is gone.
        if (answer) QMetaObject::invokeMethod(this, std::move(answer), Qt::QueuedConnection);
      },
      Qt::QueuedConnection);
}

}  // namespace orvante::window
