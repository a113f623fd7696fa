#pragma once

#include <string>

#include "presentation/app_state.h"

namespace orvante::exports {

// Path of the next snapshot picture in ImagePath; CurrentInputPath becomes
// "kv4_screenshot.bmp" first when it is empty.
std::string SnapshotPath(presentation::AppState& state);

}  // namespace orvante::exports
