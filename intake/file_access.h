#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace orvante::intake {

// Reads exactly size bytes at offset, going on after interruptions and short reads. A file
// that ends before them, or a failing read, gives false and the reason in error.
bool ReadAt(int fd, char* bytes, std::size_t size, std::uint64_t offset, std::string& error);

// Sorts paths without regard to the case of ASCII letters; equal paths keep their order.
void SortPathsIgnoringCase(std::vector<std::string>& paths);

}  // namespace orvante::intake
