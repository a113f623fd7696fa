/*
 * Turns the command-line arguments into DecodeOptions or a single error message, stopping at the
 * first error. Each argument is either an input file or an option split off by ReadOption; the
 * names in its predicate are exactly those whose value the code below reads. Per-option checks run
 * as each option is met, and checks that need every option run after the last argument. HelpText
 * gives the text the help option shows.
 */
#include "tools/orvante-decode/options.h"

#include <charconv>

#include "tools/command_line.h"

namespace orvante::tools {
namespace {

// Upper bound for -j: 1 to 256 threads are accepted.
constexpr int kMaxJobs = 256;

// Accepts only a decimal number filling the whole text and at least 1: "3" passes, while "3x",
// "0", "-1" and "" fail; from_chars also fails on a value too large for long long, so that is
// rejected too.
bool ParsePosition(std::string_view text, long long& position) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), position);
  return ec == std::errc() && end == text.data() + text.size() && position >= 1;
}

// The same rule as ParsePosition, capped at kMaxJobs: "256" passes, "257" and "0" fail.
bool ParseJobs(std::string_view text, int& jobs) {
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), jobs);
  return ec == std::errc() && end == text.data() + text.size() && jobs >= 1 && jobs <= kMaxJobs;
}

}  // namespace

ParsedOptions ParseOptions(std::span<const std::string_view> args) {
  ParsedOptions parsed;
  DecodeOptions& o = parsed.options;
  // Set by "--": every later argument is a file name, even one starting with '-'.
  bool options_ended = false;
  bool report_output_given = false;
  // Needed because an empty o.output also means the default name, so after the loop "-o ''" could
  // not be told from no -o at all.
  bool output_given_empty = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" (size 1) or anything not starting with '-' is taken as a file name.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      o.files.emplace_back(arg);
      continue;
    }
    const auto [name, value] = ReadOption(
        args, i,
        [](std::string_view n) {
          return n == "-o" || n == "--output" || n == "-r" || n == "--report-output" ||
                 n == "--report" || n == "-j" || n == "--jobs";
        },
        parsed.error, "-j");
    // Any error from ReadOption ends parsing at once.
    if (!parsed.error.empty()) return parsed;
    if (name == "--") {
      options_ended = true;
    } else if (name == "-h" || name == "--help") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "--satnogs" || name == "--kiss") {
      const InputFormat format = name == "--satnogs" ? InputFormat::Satnogs : InputFormat::Kiss;
      // Repeating the same format is allowed; only mixing the two is an error.
      if (o.format != InputFormat::Guess && o.format != format) {
        parsed.error = "--satnogs and --kiss exclude each other";
        return parsed;
      }
      o.format = format;
    } else if (name == "--all") {
      o.all = true;
    } else if (name == "-o" || name == "--output") {
      o.output = *value;
      // The last -o decides: a later non-empty value clears this flag again.
      output_given_empty = value->empty();
    } else if (name == "-r" || name == "--report-output") {
      o.report_output = *value;
      // An empty value is caught after the loop from report_output itself, once it is known that
      // -r was given.
      report_output_given = true;
    } else if (name == "-j" || name == "--jobs") {
      if (!ParseJobs(*value, o.jobs)) {
        parsed.error = "-j needs a number of threads from 1 to " + std::to_string(kMaxJobs) +
                       ", not '" + std::string(*value) + "'";
        return parsed;
      }
    } else if (name == "--report") {
      long long position = 0;
      if (!ParsePosition(*value, position)) {
        parsed.error =
            "--report needs a record position from 1 on, not '" + std::string(*value) + "'";
        return parsed;
      }
      // A repeated --report keeps the last position.
      o.report = position;
    } else {
      parsed.error = "unknown option " + std::string(arg);
      return parsed;
    }
  }
  // Help and version skip the checks below, so "-h" alone needs no input file.
  if (o.help || o.version) return parsed;
  // The checks run in this order and only the first failing one is reported.
  if (report_output_given && !o.report) {
    parsed.error = "-r needs --report N";
  } else if ((report_output_given && o.report_output.empty()) || output_given_empty) {
    parsed.error = "an output file name is empty";
  } else if (o.files.empty()) {
    parsed.error = "no input file";
  } else if (o.report && !o.output.empty() && o.output != "-" && o.output == o.report_output) {
    parsed.error = "the CSV file and the report cannot have the same name";
  } else if (o.output == "-" && o.report_output == "-") {
    parsed.error = "the CSV file and the report cannot both go to standard output";
  }
  return parsed;
}

std::string HelpText() {
  return "Usage: orvante-decode [--satnogs | --kiss] [-o OUT.csv] [--report N [-r OUT.tlm]] "
         "[--all] [-j N] FILE...\n"
         "Decodes the ORVANTE-1 beacon frames of KISS capture files or SatNOGS CSV exports\n"
         "and writes them as the program's \"Write CSV File\" would after importing FILEs.\n"
         "The files are read in the order of their names, as the import reads them.\n"
         "\n"
         "  --satnogs           read every FILE as a SatNOGS CSV export\n"
         "  --kiss              read every FILE as a KISS capture file\n"
         "                      (without either, the format follows from the content:\n"
         "                      a capture file holds FEND bytes, a SatNOGS export does not)\n"
         "  -o, --output OUT    write the CSV file to OUT (\"-\": standard output); by\n"
         "                      default beside the last FILE, named as the program names it\n"
         "  --report N          also write the text report of record N (from 1)\n"
         "  -r, --report-output OUT\n"
         "                      write that report to OUT (\"-\": standard output); by\n"
         "                      default beside the last FILE, with the extension .tlm\n"
         "  --all               keep every record; without it, as in the program, only the\n"
         "                      first 1000 records are kept\n"
         "  -j, --jobs N        decode on N threads (default: one per processor core);\n"
         "                      the output is the same for any N\n"
         "  -h, --help          show this help and exit\n"
         "      --version       show the version and exit\n"
         "\n"
         "An input file is never written over. A file in which no beacon frame is found\n"
         "is named in a warning. Exit status: 0 on success, 1 when an input could not be\n"
         "read or an output not written, 2 on a usage error.\n";
}

}  // namespace orvante::tools
