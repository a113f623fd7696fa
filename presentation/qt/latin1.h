#pragma once

#include <QString>
#include <string_view>

namespace orvante::presentation {

// A text of the program at the Qt boundary: 8-bit, one byte per character.
inline QString Latin1(std::string_view text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace orvante::presentation
