#pragma once

#include <QString>
#include <QStringDecoder>
#include <string_view>

#include "presentation/qt/latin1.h"

namespace orvante::window {

using presentation::Latin1;

// A text that may hold file names, for the status line and message boxes. File names are
// bytes, UTF-8 on a usual system: a text that is valid UTF-8 is shown as such (ASCII
// included); any other is read as Latin-1, the rule of every other text.
inline QString ReadableText(std::string_view bytes) {
  QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
  QString text = utf8.decode(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())));
  if (!utf8.hasError()) return text;
  return QString::fromLatin1(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

}  // namespace orvante::window
