// The archive's receive times and typed range bounds over any text: a kept stamp is empty or
// a real "yyyy-MM-dd HH:mm:ss.fff" that keeps itself, and a bound is a kept stamp whose
// start is the text typed.
#include <cstdint>
#include <string>

#include "archive/stamp.h"
#include "fuzz/fuzz_support.h"

namespace {

bool LooksKept(const std::string& stamp) {
  if (stamp.size() != orvante::archive::kStampLength) return false;
  for (std::size_t k = 0; k < stamp.size(); ++k) {
    const char c = stamp[k];
    const char expected = k == 4 || k == 7     ? '-'
                          : k == 10            ? ' '
                          : k == 13 || k == 16 ? ':'
                          : k == 19            ? '.'
                                               : '0';
    if (expected == '0' ? (c < '0' || c > '9') : c != expected) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace orvante;
  const std::string_view text = fuzz::AsBytes(data, size);

  const std::string kept = archive::NormaliseStamp(text);
  fuzz::Check(kept.empty() || LooksKept(kept));
  fuzz::Check(archive::NormaliseStamp(kept) == kept);
  std::string into = "left over from an earlier stamp";
  archive::NormaliseStampInto(text, into);
  fuzz::Check(into == kept);
  if (!kept.empty()) fuzz::Check(text.substr(0, 19) == std::string_view(kept).substr(0, 19));

  if (const auto bound = archive::ParseTimeBound(text)) {
    fuzz::Check(LooksKept(*bound));
    fuzz::Check(archive::NormaliseStamp(*bound) == *bound);
    fuzz::Check(bound->compare(0, 10, text.substr(0, 10)) == 0);
    fuzz::Check(archive::ParseTimeBound(*bound) == bound);
    // A range from the bound to itself holds nothing; the default range holds it.
    const archive::TimeRange all;
    fuzz::Check(*bound >= all.from && *bound < all.to);
  }
  return 0;
}
