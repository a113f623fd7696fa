#pragma once

#include <cstddef>

namespace orvante::intake {

// Asks the system to back the whole 2 MiB pages inside [data, data + size) with huge pages.
// Filling a large fresh buffer otherwise costs one page fault per 4 KiB, which dominates
// reading a large file on virtual machines. Call it before the buffer is first written.
void AdviseHugePages(char* data, std::size_t size);

}  // namespace orvante::intake
