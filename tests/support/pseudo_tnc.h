#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "tests/support/event_loop.h"

namespace orvante::test_support {

// The TNC's side of a pseudo-terminal pair; the program opens the other side through a
// symbolic link, as it would a /dev/serial/by-id name, so that a new pair can take the
// place of one that went away.
class PseudoTnc {
 public:
  explicit PseudoTnc(std::string link) : link_(std::move(link)) { Plug(); }
  ~PseudoTnc() { Pull(); }

  void Plug() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    std::filesystem::create_symlink(ptsname(master_), link_);
  }
  // The adapter pulled out: the line ends and its name is gone.
  void Pull() {
    std::error_code ignored;
    std::filesystem::remove(link_, ignored);
    if (master_ >= 0) close(master_);
    master_ = -1;
  }
  // Writes the bytes as a line of the given speed carries them: 10 bits an octet.
  void Send(std::string_view bytes, int baud) {
    const std::size_t chunk = static_cast<std::size_t>(baud / 10 / 20);  // 50 ms each
    for (std::size_t at = 0; at < bytes.size(); at += chunk) {
      const std::string_view piece = bytes.substr(at, chunk);
      ASSERT_EQ(write(master_, piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
      WaitUntil([] { return false; }, 50);
    }
  }

 private:
  std::string link_;
  int master_ = -1;
};

}  // namespace orvante::test_support
