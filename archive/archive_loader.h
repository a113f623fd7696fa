#pragma once

#include <string>

#include "archive/archive.h"

namespace orvante::archive {

// Writes every frame record of a capture file (its octets without the command byte) with
// the receive time the import gives it: that of the nearest time-stamp record before it,
// or rx_timestamp, as the files before left it, for frames before the file's first one.
// rx_timestamp is left as the import leaves it. The file is read in blocks, as the window's
// import reads it. False, with the reason in error, when the file cannot be read (the frames
// before a failed read are written); archive failures throw ArchiveError.
bool LoadCaptureFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error);

// Writes every imported line of a SatNOGS text export, as the window's import reads it,
// with the line's receive time. Same outcome as LoadCaptureFile.
bool LoadSatnogsFile(ArchiveWriter& writer, const std::string& path, Road road,
                     std::string& rx_timestamp, std::string& error);

}  // namespace orvante::archive
