/*
 * Applies one update of the dump's line store to a plain text box, in a fixed order: an optional
 * clear, a note written at the top of the box, the new lines added at the end, and then the oldest
 * lines removed from the top. Each step is skipped when its part of the update is empty or zero.
 */
#include "window/dump_box.h"

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace orvante::window {
namespace {

// Each byte becomes one character, and the size is passed explicitly, so bytes past an embedded
// zero are kept.
QString Latin1(const std::string& text) {
  return QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

void ApplyDumpUpdate(QPlainTextEdit& box, const presentation::DumpLines::Update& update) {
  if (update.clear) box.clear();
  QTextDocument& document = *box.document();
  if (!update.note.empty()) {
    // A new cursor starts at position 0, so the note always goes at the top of the box.
    QTextCursor cursor(&document);
    if (update.replace_note) {
      // Selects the old note up to the end of its line, so the new note replaces it in place.
      cursor.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
      cursor.insertText(Latin1(update.note));
    } else {
      const bool empty = document.isEmpty();
      cursor.insertText(Latin1(update.note));
      // Breaks the line after the note so that the note stands apart from the old first line; in
      // an empty box the note is the only block and needs no break.
      if (!empty) cursor.insertBlock();
    }
  }
  if (update.append_lines > 0) box.appendPlainText(Latin1(update.append));
  if (update.drop > 0) {
    // The appended lines follow, so the block after the last dropped one exists.
    QTextCursor cursor(document.findBlockByNumber(update.note_first ? 1 : 0));
    // Selects whole blocks from the first line that may be dropped. For example, drop 2 with
    // note_first selects from the start of block 1 to the start of block 3, which removes blocks 1
    // and 2 and keeps the note.
    cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor,
                        static_cast<int>(update.drop));
    cursor.removeSelectedText();
  }
}

}  // namespace orvante::window
