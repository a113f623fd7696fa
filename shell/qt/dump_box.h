#pragma once

#include "shell/dump_lines.h"

class QPlainTextEdit;

namespace orvante::shell {

// Brings the dump box up to date with one update of its line store.
void ApplyDumpUpdate(QPlainTextEdit& box, const DumpLines::Update& update);

}  // namespace orvante::shell
