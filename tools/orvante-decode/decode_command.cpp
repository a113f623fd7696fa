/*
 * Turns the decode command's arguments into an exit status: 0 on success, 1 when a file fails to
 * read or write, 2 on a usage error. Inputs are sorted, opened once to check they can be read and
 * to guess their format, and must all share one format. Output names come from the last input
 * unless given. All inputs then pass, in order, through one BatchDecoder that writes the CSV, and
 * its report record, if any, is written as the text report after the CSV is finished.
 */
#include "tools/orvante-decode/decode_command.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "decoding/frame_history.h"
#include "export/output_names.h"
#include "export/text_report.h"
#include "intake/capture_file.h"
#include "intake/file_access.h"
#include "orvante/version.h"
#include "presentation/value_texts.h"
#include "tools/orvante-decode/batch_decoder.h"
#include "tools/orvante-decode/options.h"
#include "tools/orvante-decode/output.h"

namespace orvante::tools {
namespace {

constexpr const char* kProgram = "orvante-decode";

// The format guess looks at no more than this many bytes of a file.
constexpr std::size_t kHeadBytes = 64 << 10;

// The format stays Guess until the file's head is read; size adds to the progress total.
struct Input {
  std::string path;
  InputFormat format = InputFormat::Guess;
  unsigned long long size = 0;
};

void Complain(const std::string& subject, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), reason.c_str());
}

// Status 2 keeps usage errors apart from the status 1 of files that failed.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, message.c_str(), kProgram);
  return 2;
}

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

// Opens the file to see that it can be read, and takes its first bytes and its size.
bool ReadHead(const std::string& path, std::string& head, unsigned long long& size,
              std::string& error) {
  if (!intake::IsRegularFile(path, error)) return false;
  // Cleared so that a read error that sets no errno is reported as EIO.
  errno = 0;
  const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    error = std::strerror(errno);
    return false;
  }
  // The head is cut to what fread returned, so a short file gives a short head and an empty file
  // an empty one.
  head.resize(kHeadBytes);
  head.resize(std::fread(head.data(), 1, head.size(), file.get()));
  if (std::ferror(file.get())) {
    error = std::strerror(errno != 0 ? errno : EIO);
    return false;
  }
  std::error_code code;
  size = std::filesystem::file_size(path, code);
  return true;
}

// Compared both by name and by filesystem identity, so another spelling of an input's path is
// caught too; a failed identity check counts as no match.
bool IsOneOf(const std::string& name, const std::vector<std::string>& paths) {
  return std::any_of(paths.begin(), paths.end(), [&](const std::string& path) {
    std::error_code code;
    return name == path || std::filesystem::equivalent(name, path, code);
  });
}

const char* FormatName(InputFormat format) {
  return format == InputFormat::Satnogs ? "a SatNOGS export" : "a capture file";
}

// The record as the grid shows it after browsing to it, as the text report copies it.
std::string ReportOf(const decoding::TelemetryRecord& record) {
  return exports::TextReport(presentation::TextsOfRecord(record).cells);
}

bool WriteOutput(const std::string& name, const std::string& content) {
  Output output(name);
  output.Write(content);
  if (output.Finish()) return true;
  Complain(name, output.error());
  return false;
}

}  // namespace

int RunDecodeCommand(std::span<const std::string_view> args) {
  const ParsedOptions parsed = ParseOptions(args);
  if (!parsed.error.empty()) return UsageError(parsed.error);
  const DecodeOptions& options = parsed.options;
  if (options.help) {
    std::fputs(HelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(VersionLine(kProgram).c_str(), stdout);
    return 0;
  }

  std::vector<std::string> files = options.files;
  // In the order of the import's file list.
  intake::SortPathsIgnoringCase(files);
  int status = 0;
  std::vector<Input> inputs;
  for (const std::string& path : files) {
    Input input{path, options.format, 0};
    std::string head;
    std::string error;
    // An unreadable file is reported and skipped; the rest still run, and status ends as 1.
    if (!ReadHead(path, head, input.size, error)) {
      Complain(path, error);
      status = 1;
      continue;
    }
    if (input.format == InputFormat::Guess) input.format = GuessFormat(head);
    // Mixed formats stop the run before any output is opened.
    if (!inputs.empty() && inputs.front().format != input.format) {
      return UsageError(inputs.front().path + " looks like " + FormatName(inputs.front().format) +
                        " and " + path + " like " + FormatName(input.format) +
                        "; choose --kiss or --satnogs");
    }
    inputs.push_back(input);
  }
  // With no readable input nothing is written.
  if (inputs.empty()) return 1;

  const std::string& last = inputs.back().path;
  const std::string csv_name =
      options.output.empty() ? exports::CsvOutputName(last) : options.output;
  std::string report_name;
  if (options.report) {
    report_name =
        options.report_output.empty() ? exports::ReportOutputName(last) : options.report_output;
    if (report_name == csv_name) {
      return UsageError("the CSV file and the report would both be " + csv_name);
    }
  }
  // An empty name means no report is written, and "-" is never an input, so both are passed over.
  for (const std::string& name : {csv_name, report_name}) {
    if (!name.empty() && name != "-" && IsOneOf(name, files)) {
      return UsageError(name + " is an input file and is not written over");
    }
  }

  // Without --all only as many records are kept as the frame history holds.
  const long long limit = options.all ? LLONG_MAX : decoding::FrameHistory::HistoryCapacity;
  Output csv(csv_name);
  if (!csv.ok()) {
    Complain(csv_name, csv.error());
    return 1;
  }
  unsigned long long total = 0;
  for (const Input& input : inputs)
    total += input.size;
  // hardware_concurrency may give 0, so at least one thread is used.
  const int threads = options.jobs > 0
                          ? options.jobs
                          : std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
  BatchDecoder decoder(csv, limit, options.report, BatchDecoder::kBlockSize, threads);
  {
    // The bar's scope closes before the CSV is finished and its errors are printed.
    ProgressBar progress(total);
    for (const Input& input : inputs) {
      std::string error;
      if (!decoder.DecodeFile(input.path, input.format, progress, error)) {
        // Break is called before each message written during the run.
        progress.Break();
        Complain(input.path, error);
        status = 1;
      } else if (decoder.file_frames() == 0) {
        progress.Break();
        Complain(input.path, "warning: no beacon frame found");
      }
    }
  }
  if (!csv.Finish()) {
    Complain(csv_name, csv.error());
    status = 1;
  }
  if (options.report) {
    // Empty when fewer records were kept than the report position needs.
    if (const auto& record = decoder.report_record()) {
      if (!WriteOutput(report_name, ReportOf(*record))) status = 1;
    } else {
      Complain("--report " + std::to_string(*options.report),
               "no such record; " + std::to_string(decoder.records()) + " records were kept");
      status = 1;
    }
  }
  return status;
}

}  // namespace orvante::tools
