// The conf.ini parser over any bytes: what each setting may hold, and that the three kinds
// of line end and a final line end read alike.
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "settings/configuration.h"

namespace {

using orvante::settings::Configuration;

bool Same(const Configuration& a, const Configuration& b) {
  return a.server.host == b.server.host && a.server.port == b.server.port &&
         a.image_path == b.image_path && a.address_label == b.address_label &&
         a.show_snapshot_button == b.show_snapshot_button && a.file_read == b.file_read;
}

// text with every CR LF pair and every lone CR made a lone LF.
std::string WithLfOnly(std::string_view text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r') {
      lf.push_back(text[i]);
    } else {
      lf.push_back('\n');
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
  }
  return lf;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvante;
  const std::string_view text = fuzz::AsBytes(data, size);
  const Configuration read = settings::ParseConfiguration(text, "/opt/orvante");

  fuzz::Check(read.file_read && read.read_error.empty());
  fuzz::Check(read.image_path.find_first_of("\r\n") == std::string::npos);
  if (read.server.port) fuzz::Check(*read.server.port >= 0 && *read.server.port <= 65535);
  if (read.server.host) {
    fuzz::Check(read.server.host->find_first_of("\r\nabcdefghijklmnopqrstuvwxyz") ==
                std::string::npos);
  }
  // A server or port line always leaves a label "[SERVER:PORT]".
  if (read.server.host || read.server.port) fuzz::Check(read.address_label.has_value());
  if (read.address_label) {
    fuzz::Check(read.address_label->size() >= 3 && read.address_label->front() == '[' &&
                read.address_label->back() == ']');
    fuzz::Check(read.address_label->find(':') != std::string::npos);
  }

  fuzz::Check(Same(read, settings::ParseConfiguration(WithLfOnly(text), "/opt/orvante")));
  fuzz::Check(Same(read, settings::ParseConfiguration(std::string(text) + "\r\n", "/opt/orvante")));
  return 0;
}
