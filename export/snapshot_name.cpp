/*
 * Gives the snapshot path from the image folder and input name, storing a default input name first
 * when it is empty.
 */
#include "export/snapshot_name.h"

#include "export/output_names.h"

namespace orvante::exports {

std::string SnapshotPath(presentation::AppState& state) {
  if (state.CurrentInputPath.empty()) state.CurrentInputPath = kDefaultSnapshotInput;
  return SnapshotOutputName(state.ImagePath, state.CurrentInputPath);
}

}  // namespace orvante::exports
