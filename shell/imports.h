#pragma once

#include <string>
#include <vector>

#include "presentation/app_state.h"
#include "presentation/view.h"

namespace orvante::shell {

// Reads KISS capture files, in the order given, into the state's history. The caller has
// already refilled the catalogue, emptied the cells, reset the history and cleared the dump.
// For each path: CurrentInputPath and the status line become the path, the event loop gets
// one turn, then every frame record is stored from FrameBuffer position 0 (command byte),
// listed in the dump as "<octet 17>:  | len:  | <length>" and decoded when it is 273 bytes
// long; finally field 0 is selected and the browser refreshed. A file that cannot be read
// gives no records and a status line naming it and the reason; its closing steps still run.
void ImportKissFiles(presentation::AppState& state, presentation::EventPump& pump,
                     const std::vector<std::string>& paths);

// Reads SatNOGS text exports, in the order given, into the state's history (same
// preparation by the caller). For each path: CurrentInputPath and the status line become the
// path; with the busy pointer on and one turn of the event loop, the dump gets
// "records from SatNOGS: <k>" and, after repeated lines are removed (the counter showing each
// line number), "after removing duplicates: <a>"; the lines are stored from FrameBuffer
// position 1 from the bottom of the file up and decoded when they hold 272 octets, with the
// counter and a turn of the event loop at every hundredth line; finally the busy pointer goes
// off, field 0 is selected and the browser refreshed. A file that cannot be read ends the
// whole command, with a status line naming it and the reason. Files are never written.
void ImportSatnogsFiles(presentation::AppState& state, presentation::EventPump& pump,
                        const std::vector<std::string>& paths);

}  // namespace orvante::shell
