#pragma once

#include "tools/orvante-archive/archive_command.h"

namespace orvante::tools {

// The fetch of orvante-archive over Qt's network stack, in an event loop of its own: each
// new progress text on standard error, the outcome on standard output. Exit status 0 when
// the fetch reached the last page, 1 otherwise (what came is kept either way).
int RunFetch(archive::Archive& store, const fetch::FetchRequest& request);

}  // namespace orvante::tools
