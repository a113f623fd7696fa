#pragma once

#include <string>
#include <string_view>

namespace orvante::settings {

// The conf.ini text with key set to value: the last line that sets key (compared as it is
// read, without case) is replaced, or "KEY=value" is added at the end with the text's own
// line end. Every other line stays as it was.
std::string SetConfigurationKey(std::string_view text, std::string_view key,
                                std::string_view value);

// True when the text sets a non-empty SATNOGS_DB_TOKEN.
bool HoldsToken(std::string_view text);

// Writes a conf.ini text to path without leaving it half written. A text that holds a
// token is made readable by its owner only (0600) before the token reaches the disk;
// otherwise the file keeps its mode. Empty on success, else the reason (never the text).
std::string WriteConfigurationFile(const std::string& path, std::string_view text);

}  // namespace orvante::settings
