#pragma once

#include <memory>
#include <mutex>
#include <string>

namespace orvante::web {

// The JSON of the station report and of the newest record as the station's thread last
// made them, for the web server's thread to answer from without waiting for the station.
class PageCache {
 public:
  using Text = std::shared_ptr<const std::string>;

  // made_at: seconds since 1970 (UTC) on a clock the reader compares with.
  void SetStation(std::string json, double made_at) {
    auto text = std::make_shared<const std::string>(std::move(json));
    const std::lock_guard lock(mutex_);
    station_ = std::move(text);
    station_made_at_ = made_at;
  }
  void SetLatest(std::string json) {
    auto text = std::make_shared<const std::string>(std::move(json));
    const std::lock_guard lock(mutex_);
    latest_ = std::move(text);
  }
  // Null before the first Set.
  Text Station() const {
    const std::lock_guard lock(mutex_);
    return station_;
  }
  double StationMadeAt() const {
    const std::lock_guard lock(mutex_);
    return station_made_at_;
  }
  Text Latest() const {
    const std::lock_guard lock(mutex_);
    return latest_;
  }

 private:
  mutable std::mutex mutex_;
  Text station_;
  double station_made_at_ = 0;
  Text latest_;
};

}  // namespace orvante::web
