// The batch decoder's command line over any arguments (the input split at NUL bytes): an
// accepted command line is consistent, and written back in its plainest form it parses to
// the same options.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "tools/orvante-decode/options.h"

namespace {

using orvante::tools::DecodeOptions;
using orvante::tools::InputFormat;

bool Same(const DecodeOptions& a, const DecodeOptions& b) {
  return a.format == b.format && a.output == b.output && a.report == b.report &&
         a.report_output == b.report_output && a.all == b.all && a.jobs == b.jobs &&
         a.help == b.help && a.version == b.version && a.files == b.files;
}

// The options as a command line with every value after "=" and the files after "--".
std::vector<std::string> Plain(const DecodeOptions& o) {
  std::vector<std::string> args;
  if (o.format == InputFormat::Kiss) args.emplace_back("--kiss");
  if (o.format == InputFormat::Satnogs) args.emplace_back("--satnogs");
  if (!o.output.empty()) args.push_back("--output=" + o.output);
  if (o.report) args.push_back("--report=" + std::to_string(*o.report));
  if (!o.report_output.empty()) args.push_back("--report-output=" + o.report_output);
  if (o.all) args.emplace_back("--all");
  if (o.jobs != 0) args.push_back("--jobs=" + std::to_string(o.jobs));
  args.emplace_back("--");
  args.insert(args.end(), o.files.begin(), o.files.end());
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvante;
  const std::string_view input = fuzz::AsBytes(data, size);
  std::vector<std::string_view> args;
  for (std::size_t start = 0; start <= input.size();) {
    const std::size_t end = std::min(input.find('\0', start), input.size());
    args.push_back(input.substr(start, end - start));
    start = end + 1;
  }

  const tools::ParsedOptions parsed = tools::ParseOptions(args);
  const DecodeOptions& o = parsed.options;
  if (!parsed.error.empty() || o.help || o.version) return 0;

  fuzz::Check(!o.files.empty());
  fuzz::Check(!o.report || *o.report >= 1);
  fuzz::Check(o.report_output.empty() || o.report.has_value());
  fuzz::Check(!(o.output == "-" && o.report_output == "-"));
  fuzz::Check(!o.report || o.output.empty() || o.output == "-" || o.output != o.report_output);

  const std::vector<std::string> plain = Plain(o);
  const std::vector<std::string_view> plain_views(plain.begin(), plain.end());
  const tools::ParsedOptions again = tools::ParseOptions(plain_views);
  fuzz::Check(again.error.empty() && Same(o, again.options));
  return 0;
}
