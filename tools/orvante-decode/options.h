#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace orvante::tools {

enum class InputFormat { Guess, Satnogs, Kiss };

struct DecodeOptions {
  InputFormat format = InputFormat::Guess;
  // Empty: the name the CSV export would give beside the last input file; "-": stdout.
  std::string output;
  // Position of the record whose text report is written (1 = first record).
  std::optional<long long> report;
  // Empty: the name the text report would give beside the last input file; "-": stdout.
  std::string report_output;
  bool all = false;
  // Threads that decode; 0: one per processor core.
  int jobs = 0;
  bool help = false;
  bool version = false;
  std::vector<std::string> files;
};

struct ParsedOptions {
  DecodeOptions options;
  std::string error;  // empty when the command line was understood
};

// The arguments after the program name.
ParsedOptions ParseOptions(std::span<const std::string_view> args);

// The "Usage:" line and the description of every option, each line ending in "\n".
std::string HelpText();

}  // namespace orvante::tools
