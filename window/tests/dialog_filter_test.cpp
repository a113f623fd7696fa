/*
 * Checks DialogFilter, which turns a filter of description|pattern pairs into the description-only
 * list the Qt file dialog takes, joined by ";;". A description without a pattern is kept as it is,
 * an empty filter gives a null QString, and description bytes are read as Latin-1.
 */
#include <gtest/gtest.h>

#include <QString>
#include <string_view>

#include "station/import_command.h"
#include "window/qt_platform.h"

namespace orvante::window {
namespace {

TEST(DialogFilter, KeepsTheDescriptionsJoinedAsThePlatformDialogTakesThem) {
  const struct {
    std::string_view filter;
    QString dialog;
  } cases[] = {
      {station::kKissFilter, QStringLiteral("KISS Files (*.kss);;All Files (*.*)")},
      {station::kSatnogsFilter, QStringLiteral("Log Files (*.csv);;All Files (*.*)")},
      {"A (*.a)|*.a", QStringLiteral("A (*.a)")},
      {"A (*.a)", QStringLiteral("A (*.a)")},  // a description without its pattern
      {"A (*.a)|*.a|B (*.b)|*.b|C (*.c)|*.c", QStringLiteral("A (*.a);;B (*.b);;C (*.c)")},
      {"", QString()},
      // Descriptions are Latin-1 bytes.
      {"Fichiers \xE9t\xE9 (*.kss)|*.kss", QString::fromUtf16(u"Fichiers \u00E9t\u00E9 (*.kss)")},
  };
  // The filter is streamed into the message so a failing case names itself.
  for (const auto& c : cases)
    EXPECT_EQ(DialogFilter(c.filter), c.dialog) << c.filter;
}

}  // namespace
}  // namespace orvante::window
