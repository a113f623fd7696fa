#pragma once

#include "presentation/dump_lines.h"

class QPlainTextEdit;

namespace orvante::window {

// Brings the dump box up to date with one update of its line store.
void ApplyDumpUpdate(QPlainTextEdit& box, const presentation::DumpLines::Update& update);

}  // namespace orvante::window
