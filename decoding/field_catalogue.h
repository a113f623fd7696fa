#pragma once

#include <string_view>

#include "decoding/telemetry_record.h"

namespace orvante::decoding {

// Caption of a field as the grid, the chart legend and both exports show it.
std::string_view FieldCaption(FieldIndex field);

// "C", "mA", "V", "mW", "rpm", "s", "%" or empty.
std::string_view UnitLabel(FieldIndex field);

// Name of a command opcode 0 to 255; empty for an opcode without a name.
std::string_view OpcodeName(int opcode);

}  // namespace orvante::decoding
