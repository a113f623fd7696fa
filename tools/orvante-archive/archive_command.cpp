/*
 * Runs the orvante-archive command line. Parse checks the options against the command.
 * RunArchiveCommand then settles the archive path, takes the station lock for load and fetch, and
 * passes the archive to Load, WriteCsv, WriteLimitsReport, PrintSummary or Fetch. Load feeds every
 * file through one batched ArchiveWriter and guesses each file's format from its head unless
 * --kiss or --satnogs fixes it. Usage errors exit with 2 and archive or file failures with 1, each
 * told on one line of standard error. Fetch builds a request from conf.ini and leaves the transfer
 * to the FetchRunner it is given.
 */
#include "tools/orvante-archive/archive_command.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <vector>

#include "archive/archive.h"
#include "archive/archive_loader.h"
#include "archive/limit_events.h"
#include "decoding/beacon_decoder.h"
#include "export/csv_export.h"
#include "intake/capture_file.h"
#include "intake/file_access.h"
#include "orvante/version.h"
#include "settings/configuration.h"
#include "settings/folders.h"
#include "tools/command_line.h"
#include "tools/orvante-decode/batch_decoder.h"
#include "tools/orvante-decode/output.h"

namespace orvante::tools {
namespace {

// The program name used in every message and in the version line.
constexpr const char* kProgram = "orvante-archive";

// Frames per transaction while loading, as many as the window's import writes in one: each
// commit writes every page the batch changed, and few large batches write the hash index a
// few times. A killed load keeps every batch committed.
constexpr int kLoadBatch = 50000;

// The format guess looks at no more than this many bytes of a file.
constexpr std::streamsize kHeadBytes = 64 << 10;

// What Parse gathers. range keeps its default bounds unless --from or --to is given, and command
// is one of the five names once Parse succeeds.
struct ArchiveOptions {
  std::string command;
  std::string archive;
  InputFormat format = InputFormat::Guess;
  archive::TimeRange range;
  std::string output = "-";
  std::string config;  // fetch: --config FILE
  std::vector<std::string> files;
  bool help = false;
  bool version = false;
};

// Prints "orvante-archive: subject: reason" on standard error.
void Complain(const std::string& subject, const std::string& reason) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgram, subject.c_str(), reason.c_str());
}

// Returns 2, the usage-error exit status named in the help text.
int UsageError(const std::string& message) {
  // One line, as the other programs say it.
  std::fprintf(stderr, "%s: %s (try '%s --help')\n", kProgram, message.c_str(), kProgram);
  return 2;
}

// The options and the command; an empty error when they make sense together.
std::string Parse(std::span<const std::string_view> args, ArchiveOptions& o) {
  // After "--" every argument is positional, even one that starts with '-'.
  bool options_ended = false;
  bool format_given = false, range_given = false, output_given = false;
  bool from_given = false, to_given = false;
  std::string from_text, to_text;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // A lone "-" and any argument not starting with '-' are positional. The first is the command
    // and the rest are files, so options may come before or after the command.
    if (options_ended || arg.size() < 2 || arg[0] != '-') {
      if (o.command.empty()) {
        o.command = arg;
      } else {
        o.files.emplace_back(arg);
      }
      continue;
    }
    std::string error;
    // Only the seven names in this lambda take a value, and any other option written with "=value"
    // gets a "takes no value" error. Without an error, a value-taking option always has a value,
    // so the dereferences below need no test.
    const auto [name, value] = ReadOption(
        args, i,
        [](std::string_view n) {
          return n == "-a" || n == "--archive" || n == "--from" || n == "--to" || n == "-o" ||
                 n == "--output" || n == "--config";
        },
        error);
    if (!error.empty()) return error;
    if (name == "--") {
      options_ended = true;
    } else if (name == "-h" || name == "--help") {
      o.help = true;
    } else if (name == "--version") {
      o.version = true;
    } else if (name == "-a" || name == "--archive") {
      if (value->empty()) return "the archive file name is empty";
      o.archive = *value;
    } else if (name == "--kiss" || name == "--satnogs") {
      const InputFormat format = name == "--satnogs" ? InputFormat::Satnogs : InputFormat::Kiss;
      // Repeating the same format flag is accepted; only mixing the two is refused.
      if (format_given && o.format != format) return "--satnogs and --kiss exclude each other";
      o.format = format;
      format_given = true;
    } else if (name == "--from" || name == "--to") {
      // The raw text is kept beside the parsed bound for the order check's message.
      const auto bound = archive::ParseTimeBound(*value);
      if (!bound) {
        return std::string(name) + " needs a UTC time as yyyy-MM-dd[ HH:mm[:ss[.fff]]], not '" +
               std::string(*value) + "'";
      }
      (name == "--from" ? o.range.from : o.range.to) = *bound;
      (name == "--from" ? from_given : to_given) = true;
      (name == "--from" ? from_text : to_text) = *value;
      range_given = true;
    } else if (name == "--config") {
      if (value->empty()) return "the configuration file name is empty";
      o.config = *value;
    } else if (name == "-o" || name == "--output") {
      if (value->empty()) return "the output file name is empty";
      o.output = *value;
      output_given = true;
    } else {
      return "unknown option " + std::string(arg);
    }
  }
  // Help and version skip every command check, so --help works with any command or none.
  if (o.help || o.version) return {};
  if (o.command.empty()) return "no command (load, csv, summary, limits or fetch)";
  if (o.command != "load" && o.command != "csv" && o.command != "summary" &&
      o.command != "limits" && o.command != "fetch") {
    return "unknown command '" + o.command + "'";
  }
  if (o.command == "load" && o.files.empty()) return "load needs at least one file";
  if (o.command != "load" && !o.files.empty()) return o.command + " takes no file";
  if (o.command != "load" && format_given) return "--kiss and --satnogs belong to load";
  // fetch needs both bounds and refuses --output. Its checks end here, which is why --config is
  // accepted for it and refused for the other commands below.
  if (o.command == "fetch") {
    if (!from_given || !to_given) return "fetch needs --from and --to";
    if (output_given) return "--output belongs to csv and limits";
    return {};
  }
  if (!o.config.empty()) return "--config belongs to fetch";
  if (o.command != "csv" && o.command != "limits" && (range_given || output_given)) {
    return "--from, --to and --output belong to csv and limits";
  }
  // Runs only when both bounds were given. Equal bounds are refused as well, because the range
  // includes its start and excludes its end: --from 2022-02-14 --to 2022-02-14 holds nothing.
  if (!from_text.empty() && !to_text.empty() && o.range.from >= o.range.to) {
    return "--from '" + from_text + "' is not before --to '" + to_text +
           "': the range holds nothing";
  }
  return {};
}

// The format of a file by its first bytes. Only a regular file is looked into, opened
// without waiting (a FIFO without a writer would hold the open, then the read, for ever);
// anything else is guessed a capture file, whose loader names what is wrong with it.
InputFormat FormatOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  // A file that cannot be opened is handed to the capture loader, which reports why it cannot be
  // read.
  if (fd < 0) return InputFormat::Kiss;
  struct stat info {};
  std::string head;
  // A failing fstat also counts as not regular.
  const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  if (regular) {
    head.resize(static_cast<std::size_t>(kHeadBytes));
    std::size_t size = 0;
    // Reads until the head is full or the file ends. A read error ends the head early, and the
    // resize keeps only the bytes read, so a 100-byte file gives a 100-byte head.
    while (size < head.size()) {
      const ssize_t got = read(fd, head.data() + size, head.size() - size);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) break;
      size += static_cast<std::size_t>(got);
    }
    head.resize(size);
  }
  close(fd);
  return regular ? GuessFormat(head) : InputFormat::Kiss;
}

void PrintCounts(const char* subject, const archive::WriteCounts& counts) {
  // Each count is cast to long long to match %lld.
  std::printf(
      "%s: %lld new, %lld already known, %lld not decodable; %lld receptions added\n", subject,
      static_cast<long long>(counts.new_frames), static_cast<long long>(counts.known_frames),
      static_cast<long long>(counts.not_decodable), static_cast<long long>(counts.new_receptions));
}

int Load(archive::Archive& store, const ArchiveOptions& options) {
  int status = 0;
  // One writer serves every file, committing every kLoadBatch frames and after each file.
  archive::ArchiveWriter writer(store, kLoadBatch);
  archive::WriteCounts before;
  // In the order of the import's file list; the receive time carries over from one file to
  // the next, as in the import.
  std::vector<std::string> files = options.files;
  // Sorted paths give a stable file order, and rx_timestamp carries over between files of that
  // order.
  intake::SortPathsIgnoringCase(files);
  std::string rx_timestamp;
  for (const std::string& path : files) {
    std::string error;
    const InputFormat format =
        options.format != InputFormat::Guess ? options.format : FormatOf(path);
    const bool read =
        format == InputFormat::Satnogs
            ? archive::LoadSatnogsFile(writer, path, archive::Road::Batch, rx_timestamp, error)
            : archive::LoadCaptureFile(writer, path, archive::Road::Batch, rx_timestamp, error);
    // Committed whether or not the file read fully, so frames stored before a failure stay in the
    // archive.
    writer.Commit();
    if (!read) {
      Complain(path, error);
      status = 1;
      continue;
    }
    // committed() holds totals since the writer began, so this file's share is the difference from
    // the totals after the previous file: 200 new now against 120 before means this file brought
    // 80.
    archive::WriteCounts file = writer.committed();
    file.new_frames -= before.new_frames;
    file.known_frames -= before.known_frames;
    file.not_decodable -= before.not_decodable;
    file.new_receptions -= before.new_receptions;
    PrintCounts(path.c_str(), file);
    before = writer.committed();
  }
  // The combined line appears only when more than one file was named.
  if (options.files.size() > 1) PrintCounts("all files", writer.committed());
  std::fflush(stdout);
  return status;
}

int WriteCsv(archive::Archive& store, const ArchiveOptions& options) {
  Output csv(options.output);
  csv.Write(exports::CsvHeaderLine());
  decoding::FrameBuffer frame;
  decoding::TelemetryRecord record;
  // frame and record are reused for every reception. Each decodable frame is stored, stamped with
  // its receive time, decoded and appended as one CSV line.
  store.ForEachDecodable(options.range,
                         [&](std::string_view rx_time, std::span<const std::uint8_t> octets) {
                           frame.StoreRun(octets, 1);
                           record.RxTimestamp.assign(rx_time);
                           decoding::DecodeValues(frame, record);
                           exports::AppendCsvRecordLine(csv.block(), record);
                           // Flushing at 1 MiB of pending text keeps memory bounded however many
                           // receptions the range holds.
                           if (csv.block().size() >= (1u << 20)) csv.Flush();
                         });
  // Finish reports whether every write succeeded; on failure the output's own error text is
  // printed.
  if (csv.Finish()) return 0;
  Complain(options.output, csv.error());
  return 1;
}

int WriteLimitsReport(archive::Archive& store, const ArchiveOptions& options) {
  Output report(options.output);
  // The whole report is built as one string before it is written.
  report.Write(archive::LimitsReport(store, options.range));
  if (report.Finish()) return 0;
  Complain(options.output, report.error());
  return 1;
}

int PrintSummary(archive::Archive& store) {
  const archive::Summary summary = store.GetSummary();
  std::printf("archive: %s\n", store.path().c_str());
  std::printf("frames: %lld (%lld not decodable)\n", static_cast<long long>(summary.frames),
              static_cast<long long>(summary.not_decodable_frames));
  std::printf("receptions: %lld", static_cast<long long>(summary.receptions));
  if (summary.unknown_time_receptions > 0) {
    std::printf(" (%lld of unknown time)", static_cast<long long>(summary.unknown_time_receptions));
  }
  // An empty first or last time prints as "-".
  std::printf("\nfirst: %s\nlast: %s\n", summary.first.empty() ? "-" : summary.first.c_str(),
              summary.last.empty() ? "-" : summary.last.c_str());
  for (const archive::DayCount& day : summary.days) {
    std::printf("%s %lld\n", day.day.c_str(), static_cast<long long>(day.receptions));
  }
  std::fflush(stdout);
  return 0;
}

// The fetch reads conf.ini by the program's folder rules (or --config) and writes into the
// program's archive unless -a names another.
int Fetch(ArchiveOptions& options, const std::string& program_folder,
          const settings::UserEnvironment& environment, const FetchRunner& run) {
  const settings::ProgramFolders folders =
      settings::FindProgramFolders(program_folder, environment);
  // --config replaces the configuration file, and the folder passed along with it becomes that
  // file's own folder, made absolute from the current directory.
  const std::string config_path =
      options.config.empty() ? folders.configuration_file : options.config;
  const std::string config_folder =
      options.config.empty() ? folders.configuration_folder
                             : std::filesystem::absolute(options.config).parent_path().string();
  const settings::Configuration configuration =
      settings::LoadConfigurationFile(config_path, config_folder);
  // An unreadable configuration stops the fetch before the archive or the network is touched.
  if (!configuration.file_read) {
    Complain(config_path, configuration.read_error);
    return 1;
  }
  // Only without -a is the archive taken from the configuration read here. Its data folder is then
  // created, and a failure comes back as a message.
  if (options.archive.empty()) {
    options.archive = settings::ArchivePath(configuration.archive, folders.data_folder);
    if (options.archive.empty()) {
      Complain(config_path, "ARCHIVE=NO keeps no archive; name one with -a");
      return 1;
    }
    if (const std::string error = settings::CreateFolder(folders.data_folder); !error.empty()) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return 1;
    }
  }
  fetch::FetchRequest request;
  request.base_url = configuration.satnogs_db.url;
  // A missing NORAD id or token becomes an empty string in the request.
  request.norad_id = configuration.sharing.norad_id.value_or(std::string());
  request.token = configuration.satnogs_db.token.value_or(std::string());
  request.range = options.range;
  // The runner is checked after the configuration, so configuration problems are told first even
  // in a build without one.
  if (!run) {
    Complain("fetch", "this build of the program has no network");
    return 1;
  }
  // The archive opens only now; an ArchiveError from it is caught by RunArchiveCommand.
  archive::Archive store(options.archive);
  return run(store, request);
}

}  // namespace

// The overload without environment, fetch runner or lock taker: fetch then reports that there is
// no network, and no lock is taken.
int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder) {
  return RunArchiveCommand(args, program_folder, {}, {});
}

int RunArchiveCommand(std::span<const std::string_view> args, const std::string& program_folder,
                      const settings::UserEnvironment& environment, const FetchRunner& fetch,
                      const StationLockTaker& take_lock) {
  ArchiveOptions options;
  // Parse errors exit with 2 before any file is touched.
  if (const std::string error = Parse(args, options); !error.empty()) return UsageError(error);
  // Help is checked before version, and both return 0 without opening an archive.
  if (options.help) {
    std::fputs(ArchiveHelpText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(VersionLine(kProgram).c_str(), stdout);
    return 0;
  }
  // fetch is left out here because Fetch settles its own archive from its configuration.
  if (options.archive.empty() && options.command != "fetch") {
    // The window's archive: the ARCHIVE setting of the conf.ini it reads (read here, never
    // written), or the archive in its data folder.
    const settings::ProgramFolders folders =
        settings::FindProgramFolders(program_folder, environment);
    options.archive = settings::ArchivePath(
        settings::LoadConfiguration(folders.configuration_folder).archive, folders.data_folder);
    if (options.archive.empty()) {
      return UsageError("conf.ini keeps no archive (ARCHIVE=NO): name one with --archive");
    }
    // When folders.portable is set, the data folder is not created here.
    if (!folders.portable) settings::CreateFolder(folders.data_folder);
  }
  // Held while the archive is written.
  std::unique_ptr<settings::StationLock> lock;
  // The lock is taken only for the writing commands, and only when a taker was supplied.
  if (take_lock && !options.archive.empty() &&
      (options.command == "load" || options.command == "fetch")) {
    // The lock is keyed by the archive's folder, with "." for a bare file name. lexically_normal
    // makes "a/./x.db" and "a/x.db" lock the same folder.
    std::filesystem::path folder = std::filesystem::path(options.archive).parent_path();
    if (folder.empty()) folder = ".";
    lock = take_lock({folder.lexically_normal().string()});
    // While another holder keeps the lock, the command exits with 1 and writes nothing.
    if (!lock->held()) {
      std::fprintf(stderr, "%s: %s: %s writes nothing while it runs\n", kProgram,
                   lock->refusal().c_str(), options.command.c_str());
      return 1;
    }
  }
  try {
    if (options.command == "fetch") return Fetch(options, program_folder, environment, fetch);
    archive::Archive store(options.archive);
    if (options.command == "load") return Load(store, options);
    if (options.command == "csv") return WriteCsv(store, options);
    if (options.command == "limits") return WriteLimitsReport(store, options);
    // Parse admits only five commands, so the one left here is summary.
    return PrintSummary(store);
  } catch (const archive::ArchiveError& error) {
    // Flushing first puts counts already printed on stdout ahead of the error line.
    std::fflush(stdout);
    std::fprintf(stderr, "%s: archive %s\n", kProgram, error.what());
    return 1;
  }
}

std::string ArchiveHelpText() {
  // The default archive file name is spliced into the -a description.
  return std::string(
             "Usage: orvante-archive [-a ARCHIVE] load [--satnogs | --kiss] FILE...\n"
             "       orvante-archive [-a ARCHIVE] csv [--from TIME] [--to TIME] [-o OUT]\n"
             "       orvante-archive [-a ARCHIVE] summary\n"
             "       orvante-archive [-a ARCHIVE] limits [--from TIME] [--to TIME] [-o OUT]\n"
             "       orvante-archive [-a ARCHIVE] fetch --from TIME --to TIME [--config FILE]\n"
             "Keeps every ORVANTE-1 frame once, with each time it was received, in an "
             "SQLite archive.\n"
             "\n"
             "  load                load KISS capture files and SatNOGS CSV exports, and\n"
             "                      tell per file how many frames were new, already\n"
             "                      known or not decodable (not 272 octets long)\n"
             "  --satnogs, --kiss   read every FILE as that format (without either, a\n"
             "                      file holding FEND bytes is a capture file)\n"
             "  csv                 write the receptions of decodable frames as the\n"
             "                      program's \"Write CSV File\" does, oldest first,\n"
             "                      without its limit of 1000 records\n"
             "  --from, --to TIME   only receptions (or limit state changes) from TIME\n"
             "                      (included) to TIME (excluded), in UTC:\n"
             "                      yyyy-MM-dd[ HH:mm[:ss[.fff]]]\n"
             "  -o, --output OUT    write the CSV file or the limits report to OUT\n"
             "                      (default \"-\": standard output)\n"
             "  summary             count frames and receptions, give the first and last\n"
             "                      receive time and the receptions of every day\n"
             "  limits              list the limit state changes of live frames, then\n"
             "                      per field the time spent in each state, counted\n"
             "                      from the first to the last receive time of the\n"
             "                      range\n"
             "  fetch               fetch the frames of the time range from the SatNOGS\n"
             "                      database (NORAD_ID, SATNOGS_DB_URL and SATNOGS_DB_TOKEN\n"
             "                      of conf.ini) into the archive; without -a, into the\n"
             "                      program's archive (ARCHIVE of conf.ini)\n"
             "  --config FILE       fetch: read FILE, not the program's conf.ini\n"
             "  -a, --archive FILE  the archive to use (default: the window's, ") +
         archive::kArchiveFileName +
         "\n"
         "                      in ~/.local/share/orvante, or beside this program\n"
         "                      when a conf.ini lies there; ARCHIVE in that conf.ini\n"
         "                      names another); created when it does not exist\n"
         "  -h, --help          show this help and exit\n"
         "  --version           show the version and exit\n"
         "\n"
         "Exit status: 0 on success, 1 when the archive or a file could not be used, 2 on a\n"
         "usage error.\n";
}

}  // namespace orvante::tools
