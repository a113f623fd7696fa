#pragma once

#include <QObject>
#include <QThread>
#include <functional>
#include <memory>
#include <string>

#include "archive/archive.h"

namespace orvante::window {

// The plot window's reads of the archive, on a thread of their own over a connection of
// their own to the archive file: the archive is in WAL mode, so they read while the
// archive's thread writes, and the window's thread never waits on the disk.
class PlotArchiveReader : public QObject {
 public:
  // What runs on the reading thread; it gives back what is to run on the window's thread
  // afterwards (nothing: an empty function).
  using Job = std::function<std::function<void()>(archive::Archive& archive)>;
  using Failed = std::function<void(const std::string& reason)>;

  PlotArchiveReader(std::string path, QObject* parent);
  // Waits for the job that runs; jobs still waiting are dropped.
  ~PlotArchiveReader() override;

  // Runs job after those asked for earlier. An archive that cannot be opened or read
  // calls failed on the window's thread instead of the job's answer.
  void Run(Job job, Failed failed);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  QThread thread_;
  QObject* worker_;  // lives on thread_
  // Opened by the first job and used only on thread_.
  std::unique_ptr<archive::Archive> archive_;
};

}  // namespace orvante::window
