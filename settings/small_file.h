#pragma once

#include <cstddef>
#include <string>

namespace orvante::settings {

// Reads a regular file of at most max_bytes whole (links followed); otherwise false with the
// reason in error. The kind is checked before the file is opened (a FIFO would wait for a
// writer, a device may never end) and again on the open file, which may have been swapped
// in between.
bool ReadSmallFile(const std::string& path, std::size_t max_bytes, std::string& content,
                   std::string& error);

}  // namespace orvante::settings
