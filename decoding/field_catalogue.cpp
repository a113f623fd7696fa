/*
 * Holds two compile-time tables: the caption and unit of each telemetry field, indexed by field
 * number, and the names of command opcodes. The opcode list is written sparse and ascending.
 * BuildOpcodeTable spreads it at compile time into a 256-slot array, so OpcodeName answers with
 * one index instead of a search. FieldCaption and UnitLabel index the field table directly. All
 * three return views of string literals, which live for the whole program, so callers may keep the
 * views as long as they like.
 */
#include "decoding/field_catalogue.h"

#include <array>

namespace orvante::decoding {
namespace {

// One row of kFields; the string_view members keep it a literal type, so the whole table can be
// constexpr. Because the array is sized by FieldCount, a list with more rows than fields does not
// compile, and a shorter one leaves the trailing rows with an empty caption and unit.
struct FieldEntry {
  // Text shown for the field; it may be empty.
  std::string_view caption;
  // Unit symbol as shown after a value, empty for counts, flags, states and other unitless fields.
  std::string_view unit;
};

// One row per field, in field order.
constexpr std::array<FieldEntry, FieldCount> kFields{{
    {"Seconds", "s"},              // 0
    {"Subsecond", ""},             // 1
    {"Cmd rx count", ""},          // 2
    {"Cmd reject", ""},            // 3
    {"Cmd success", ""},           // 4
    {"Cmd succs opcode", ""},      // 5
    {"Cmd failed opcode", ""},     // 6
    {"Cmd fail code", ""},         // 7
    {"Power status flags", ""},    // 8
    {"Eclipse State ADCS", ""},    // 9
    {"SD Card1 Pwr State", ""},    // 10
    {"SD Card0 Pwr State", ""},    // 11
    {"Bat Heater Pw State", ""},   // 12
    {"SBAND Power State", ""},     // 13
    {"ADCS Power State", ""},      // 14
    {"CIP Power State", ""},       // 15
    {"DAXSS Power State", ""},     // 16
    {"SD RD ptr misc", ""},        // 17
    {"SD RD ptr scic", ""},        // 18
    {"SD RD ptr scid", ""},        // 19
    {"SD RD ptr adcs", ""},        // 20
    {"SD RD ptr beacon", ""},      // 21
    {"SD RD ptr log", ""},         // 22
    {"SD WR ptr misc", ""},        // 23
    {"SD WR ptr scic", ""},        // 24
    {"SD WR ptr scid", ""},        // 25
    {"SD WR ptr adcs", ""},        // 26
    {"SD WR ptr beacon", ""},      // 27
    {"SD WR ptr log", ""},         // 28
    {"Sec until Cmd loss", "s"},   // 29
    {"SS aliveness flags", ""},    // 30
    {"State of CLT Fault", ""},    // 31
    {"DAXSS Alive State", ""},     // 32
    {"CIP Alive State", ""},       // 33
    {"ADCS Alive State", ""},      // 34
    {"SBAND Alive State", ""},     // 35
    {"UHF Alive State", ""},       // 36
    {"SD Card 1 Alive", ""},       // 37
    {"SD Card 0 Alive", ""},       // 38
    {"CIP com stat field", ""},    // 39
    {"CIP temp 1", "C"},           // 40
    {"CIP temp 2", "C"},           // 41
    {"CIP temp 3", "C"},           // 42
    {"UHF Temperature", "C"},      // 43
    {"", "C"},                     // 44
    {"UHF Config", "C"},           // 45
    {"UHF Locked", ""},            // 46
    {"UHF Readback", ""},          // 47
    {"UHF SWD Mode", ""},          // 48
    {"UHF AFC Mode", ""},          // 49
    {"UHF Echo Mode", ""},         // 50
    {"UHF Channel", ""},           // 51
    {"SBand PA Curr", "mA"},       // 52
    {"SBand PA Volt", "V"},        // 53
    {"SBand RF Pwr", "mW"},        // 54
    {"SBand PA Temp", "C"},        // 55
    {"SBAND Top Temp", "C"},       // 56
    {"SBAND Bott Temp", "C"},      // 57
    {"ADCS Cmd Acc Cnt", ""},      // 58
    {"ADCS Cmd Rej Cnt", ""},      // 59
    {"ADCS GPS Time", ""},         // 60
    {"ADCS Info", ""},             // 61
    {"ADCS Attitude", ""},         // 62
    {"ADCS Refs Valid", ""},       // 63
    {"ADCS Time Valid", ""},       // 64
    {"ADCS Mode", ""},             // 65
    {"ADCS Rec SunPoint", ""},     // 66
    {"ADCS SunPointState", ""},    // 67
    {"ADCS ST Temp", "C"},         // 68
    {"ADCS WheelTemp1", "C"},      // 69
    {"ADCS WheelTemp2", "C"},      // 70
    {"ADCS WheelTemp3", "C"},      // 71
    {"ADCS Digi Bus Volt", "V"},   // 72
    {"ADCS SunVector1", ""},       // 73
    {"ADCS SunVector2", ""},       // 74
    {"ADCS SunVector3", ""},       // 75
    {"ADCS WheelSpeed1", "rpm"},   // 76
    {"ADCS WheelSpeed2", "rpm"},   // 77
    {"ADCS WheelSpeed3", "rpm"},   // 78
    {"ADCS BodyFr Rate1", ""},     // 79
    {"ADCS BodyFr Rate2", ""},     // 80
    {"ADCS BodyFr Rate3", ""},     // 81
    {"pad1", ""},                  // 82
    {"pad2", ""},                  // 83
    {"pad3", ""},                  // 84
    {"DAXSS Time Stamp", "s"},     // 85
    {"DAXSS CmdOPCode", ""},       // 86
    {"DAXSS CmdAccepts", ""},      // 87
    {"DAXSS CmdRejects", ""},      // 88
    {"DAXSS CDH Enable", ""},      // 89
    {"DAXSS CDH Temp", "C"},       // 90
    {"DAXSS SPS SmRate", ""},      // 91
    {"DAXSS SPS X", ""},           // 92
    {"DAXSS SPS Y", ""},           // 93
    {"DAXSS SlowCntRate", ""},     // 94
    {"Battery Gauge 1", "%"},      // 95
    {"DAXSS Current", "mA"},       // 96
    {"DAXSS Voltage", "V"},        // 97
    {"CDH Current", "mA"},         // 98
    {"CDH Voltage", "V"},          // 99
    {"SBand Current", "mA"},       // 100
    {"SBand Voltage", "V"},        // 101
    {"UHF Current", "mA"},         // 102
    {"UHF Voltage", "V"},          // 103
    {"Bat Heater Current", "mA"},  // 104
    {"Bat Heater Voltage", "V"},   // 105
    {"SP2 Current", "mA"},         // 106
    {"SP2 Voltage", "V"},          // 107
    {"SP1 Current", "mA"},         // 108
    {"SP1 Voltage", "V"},          // 109
    {"SP0 Current", "mA"},         // 110
    {"SP0 Voltage", "V"},          // 111
    {"Batt Cell Volt", ""},        // 112
    {"GPS 12V_2 Current", "mA"},   // 113
    {"GPS 12V_2 Voltage", "V"},    // 114
    {"GPS 12V_1 Current", "mA"},   // 115
    {"GPS 12V_1 Voltage", "V"},    // 116
    {"Bat Sense Curr", "mA"},      // 117
    {"Bat Sense Voltage", "V"},    // 118
    {"ADCS Current", "mA"},        // 119
    {"ADCS Voltage", "V"},         // 120
    {"3.3 Current", "mA"},         // 121
    {"3.3 Voltage", "V"},          // 122
    {"CIP Current", "mA"},         // 123
    {"CIP Voltage", "V"},          // 124
    {"OBC Temperature 1", "C"},    // 125
    {"EPS Temperature", "C"},      // 126
    {"Interface Temp", "C"},       // 127
    {"SP0 Temperature", "C"},      // 128
    {"Battery 0 Temp", "C"},       // 129
    {"SP1 Temperature", "C"},      // 130
    {"Bat 1 Temperature", "C"},    // 131
    {"SP2 Temperature", "C"},      // 132
    {"Battery Gauge 3", "%"},      // 133
    {"Bat Temp0 conv.", "C"},      // 134
    {"Bat Temp1 conv.", "C"},      // 135
    {"curr System Mode", ""},      // 136
}};

// One named opcode; within this file only BuildOpcodeTable reads these rows.
struct OpcodeEntry {
  // Must lie in 0 to 255, since it indexes the 256-slot table directly.
  int opcode;
  // Returned by OpcodeName as a view of this literal.
  std::string_view name;
};

// Listed in ascending opcode order with gaps; an opcode absent here, such as 3 or 180, gets an
// empty name. If an opcode were listed twice, the later row would win in BuildOpcodeTable.
constexpr OpcodeEntry kOpcodes[] = {
    {0, "CMD_OPCODE_NOOP"},
    {1, "CMD_OPCODE_ARM"},
    {2, "CMD_OPCODE_RESET_STATS"},
    {16, "CMD_OPCODE_FP_RESET"},
    {17, "CMD_OPCODE_FP_RESET_RESULTS"},
    {18, "CMD_OPCODE_FP_VALIDATE"},
    {19, "CMD_OPCODE_FP_SET_TASK_STATE"},
    {20, "CMD_OPCODE_FP_SET_WATCH_STATE"},
    {21, "CMD_OPCODE_FP_DUMP_WATCH"},
    {22, "CMD_OPCODE_FP_DUMP_RESULTS"},
    {23, "CMD_OPCODE_FP_SET_WATCH_VALUES"},
    {24, "CMD_OPCODE_FP_SET_WATCH_THRESH"},
    {25, "CMD_OPCODE_FP_SET_WATCH_RESP"},
    {32, "CMD_OPCODE_SET_PERF_MON_STATE"},
    {33, "CMD_OPCODE_DES_RESET_STATS"},
    {34, "CMD_OPCODE_DES_ADD_TASK"},
    {35, "CMD_OPCODE_DES_SUB_TASK"},
    {36, "CMD_OPCODE_DES_ADD_BACK"},
    {37, "CMD_OPCODE_DES_SUB_BACK"},
    {38, "CMD_OPCODE_DES_SET_TIME"},
    {48, "CMD_OPCODE_SET_EVT_GROUP"},
    {49, "CMD_OPCODE_SET_EVT_LOG"},
    {50, "CMD_OPCODE_LOG_RESET_STATS"},
    {51, "CMD_OPCODE_LOG_SET_MASK_STATE"},
    {52, "CMD_OPCODE_LOG_RESET_LOG"},
    {53, "CMD_OPCODE_LOG_ISSUE_LOG"},
    {64, "CMD_OPCODE_LOAD_SEQUENCE"},
    {65, "CMD_OPCODE_INIT_SEQUENCE"},
    {66, "CMD_OPCODE_SET_SEQUENCE_STATE"},
    {67, "CMD_OPCODE_VERIFY_SEQUENCE"},
    {68, "CMD_OPCODE_STOP_SEQUENCE"},
    {69, "CMD_OPCODE_FIND_SEQUENCE"},
    {70, "CMD_OPCODE_INFO_SEQUENCE"},
    {71, "CMD_OPCODE_DUMP_SEQUENCE"},
    {80, "MEM_DUMP"},
    {81, "MEM_LOAD"},
    {82, "MEM_ERASE"},
    {83, "MEM_XSUM"},
    {84, "MEM_ABORT"},
    {85, "MEM_RESET"},
    {86, "MEM_LOAD_DWORD"},
    {87, "MEM_LOAD_WORD"},
    {88, "MEM_LOAD_BYTE"},
    {96, "CMD_OPCODE_ISSUE_TLM_PKT"},
    {97, "CMD_OPCODE_SET_TLM_RATE"},
    {98, "CMD_OPCODE_SET_STREAM_STATE"},
    {99, "CMD_OPCODE_PKT_SET_PRIORITY"},
    {128, "CMD_OPCODE_UHF_PASS"},
    {129, "CMD_OPCODE_UHF_INIT"},
    {130, "CMD_OPCODE_UHF_RESP_STATE"},
    {131, "CMD_OPCODE_UHF_SET_TX_GAP"},
    {144, "CMD_OPCODE_ADCS_PASS"},
    {145, "CMD_OPCODE_ADCS_RESET"},
    {146, "CMD_OPCODE_ADCS_READ"},
    {147, "CMD_OPCODE_ADCS_COARSE_POINT"},
    {148, "CMD_OPCODE_ADCS_FINE_POINT"},
    {149, "CMD_OPCODE_ADCS_RAM_POINT"},
    {150, "CMD_OPCODE_ADCS_FINE_UPDATE"},
    {151, "CMD_OPCODE_ADCS_RAM_UPDATE"},
    {152, "CMD_OPCODE_ADCS_ECLIPSE_CHECK"},
    {160, "CMD_OPCODE_EPS_PWR_ON"},
    {161, "CMD_OPCODE_EPS_PWR_OFF"},
    {162, "CMD_OPCODE_EPS_PWR_CYCLE"},
    {163, "CMD_OPCODE_EPS_DEPLOY"},
    {164, "CMD_OPCODE_EPS_HEATER_SETPOINT"},
    {165, "CMD_OPCODE_EPS_HEATER_THRESH"},
    {166, "CMD_OPCODE_EPS_ECLIPSE_THRESH"},
    {176, "CMD_OPCODE_SD_WRITE_STATE"},
    {177, "CMD_OPCODE_SD_READ"},
    {178, "CMD_OPCODE_SD_READ_HALT"},
    {179, "CMD_OPCODE_SD_PLAYBACK"},
    {181, "CMD_OPCODE_SD_SELECT"},
    {182, "CMD_OPCODE_SD_INIT"},
    {183, "CMD_OPCODE_SD_SET_PARTITION"},
    {184, "CMD_OPCODE_SD_UPDATE_PARTITION"},
    {185, "CMD_OPCODE_SD_PWR_OFF"},
    {186, "CMD_OPCODE_SD_RESET_FDRI"},
    {187, "CMD_OPCODE_SD_SET_FDRI_LIMT"},
    {188, "CMD_OPCODE_SD_TABLE_DEFAULT"},
    {208, "CMD_OPCODE_CIP_SCI_MODE"},
    {226, "CMD_OPCODE_SBAND_SET_PA"},
    {227, "CMD_OPCODE_SBAND_SET_MODE"},
    {228, "CMD_OPCODE_SBAND_SET_PA_LEVEL"},
    {229, "CMD_OPCODE_SBAND_SET_SYNTH"},
    {230, "CMD_OPCODE_SBAND_RESET"},
    {231, "CMD_OPCODE_SBAND_DEBUG"},
    {232, "CMD_OPCODE_SBAND_SET_ENCODER"},
    {233, "CMD_OPCODE_SBAND_SYNC_ON"},
    {234, "CMD_OPCODE_SBAND_SYNC_OFF"},
    {240, "CMD_OPCODE_MODE_SET"},
    {241, "CMD_OPCODE_MODE_AVOID"},
    {242, "CMD_OPCODE_MODE_SET_THRESHOLD"},
    {243, "CMD_OPCODE_MODE_CLEAR_CLT"},
    {244, "CMD_OPCODE_MODE_SET_CLT_THRESHOLD"},
    {245, "CMD_OPCODE_MODE_SET_LAUNCH_DELAY"},
    {246, "CMD_OPCODE_MODE_SET_LAUNCH_DELAY_STATE"},
    {247, "CMD_OPCODE_MODE_SET_DEPLOY_INT"},
    {248, "CMD_OPCODE_MODE_SET_DEPLOY_FLAG"},
    {249, "CMD_OPCODE_MODE_RESET_SC"},
    {250, "CMD_OPCODE_MODE_AVOID_CLEAR"},
    {251, "CMD_OPCODE_MODE_ECLIPSE_METHOD"},
    {252, "CMD_OPCODE_MODE_AUTO_DIS"},
    {253, "CMD_OPCODE_MODE_AUTO_ENA"},
};

// Called only to initialise kOpcodeNames. Each listed name is written into the slot of its opcode
// number, so a lookup costs one array access.
constexpr std::array<std::string_view, 256> BuildOpcodeTable() {
  // Value-initialised, so every slot starts as an empty view, and slots that no row fills stay
  // empty.
  std::array<std::string_view, 256> table{};
  // Writing by opcode rather than by row makes the result independent of the list's order.
  for (const auto& entry : kOpcodes)
    table[static_cast<std::size_t>(entry.opcode)] = entry.name;
  return table;
}

// Being constexpr, the table is complete before any code runs and needs no start-up work.
constexpr std::array<std::string_view, 256> kOpcodeNames = BuildOpcodeTable();

}  // namespace

// No range check: field must be 0 to FieldCount - 1, unlike OpcodeName, which accepts any int.
std::string_view FieldCaption(FieldIndex field) {
  return kFields[static_cast<std::size_t>(field)].caption;
}

// Same precondition as FieldCaption; field 95 gives "%" and field 2 an empty view.
std::string_view UnitLabel(FieldIndex field) {
  return kFields[static_cast<std::size_t>(field)].unit;
}

// Accepts any int. Values outside a byte, such as -1 or 300, give an empty view just like an
// unnamed opcode, so callers cannot tell the two cases apart.
std::string_view OpcodeName(int opcode) {
  if (opcode < 0 || opcode > 255) return {};
  // Example: 240 gives CMD_OPCODE_MODE_SET, and 3 gives an empty view.
  return kOpcodeNames[static_cast<std::size_t>(opcode)];
}

}  // namespace orvante::decoding
