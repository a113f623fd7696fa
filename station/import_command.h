#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace orvante::station {

inline constexpr std::string_view kKissFilter = "KISS Files (*.kss)|*.kss|All Files (*.*)|*.*";
inline constexpr std::string_view kSatnogsFilter = "Log Files (*.csv)|*.csv|All Files (*.*)|*.*";

// Room for the chosen names in the dialog's text form.
inline constexpr std::size_t kNameBufferSize = 2048;
inline constexpr std::string_view kTooManyFiles = "Es wurden zu viele Dateien ausgewählt!";

// The dialog's text form of a choice: one full path alone, or the folder, a NUL and the
// names separated by NULs.
std::string NameBufferText(const std::vector<std::string>& paths);

// The full paths a name buffer text stands for.
std::vector<std::string> PathsFromNameBuffer(std::string_view text);

}  // namespace orvante::station
