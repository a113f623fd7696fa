#include "settings/station_lock.h"

#include <QDir>
#include <QFile>
#include <QLockFile>
#include <QStringList>
#include <memory>

namespace orvante::settings {
namespace {

std::string Local8(const QString& text) {
  return QFile::encodeName(text).toStdString();
}

class QtStationLock : public StationLock {
 public:
  explicit QtStationLock(const std::vector<std::string>& folders) {
    QStringList taken;
    for (const std::string& folder : folders) {
      // A folder that cannot be made or written is no sign of another program: the writes
      // there fail anyway, and say so themselves.
      const QString path = QFile::decodeName(folder.c_str());
      if (folder.empty() || !QDir().mkpath(path)) continue;
      // A folder named twice (the data folder is often the archive's) is locked once.
      const QString canonical = QDir(path).canonicalPath();
      if (taken.contains(canonical)) continue;
      taken.push_back(canonical);
      auto lock = std::make_unique<QLockFile>(path + QDir::separator() +
                                              QString::fromLatin1(kStationLockFileName));
      // A station runs for weeks: only a holder that is gone leaves a stale lock, however
      // old it is.
      lock->setStaleLockTime(0);
      if (!lock->tryLock(0)) {
        if (lock->error() != QLockFile::LockFailedError) continue;
        refusal_ = RefusalOf(*lock, folder);
        break;
      }
      locks_.push_back(std::move(lock));
    }
    if (!refusal_.empty()) locks_.clear();
  }

  bool held() const override { return refusal_.empty(); }
  const std::string& refusal() const override { return refusal_; }

 private:
  static std::string RefusalOf(const QLockFile& lock, const std::string& folder) {
    qint64 pid = 0;
    QString host, program;
    std::string holder = "another program";
    if (lock.getLockInfo(&pid, &host, &program)) {
      holder = (program.isEmpty() ? std::string("another program") : Local8(program)) +
               " (process " + std::to_string(pid) +
               (host.isEmpty() ? std::string() : " on " + Local8(host)) + ")";
    }
    return folder + " is the station folder of " + holder;
  }

  std::vector<std::unique_ptr<QLockFile>> locks_;
  std::string refusal_;
};

}  // namespace

std::unique_ptr<StationLock> TakeStationLock(const std::vector<std::string>& folders) {
  return std::make_unique<QtStationLock>(folders);
}

}  // namespace orvante::settings
