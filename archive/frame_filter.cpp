/*
 * Keeps an in-memory bit filter over the moved frame hashes and mirrors it block by block in the
 * table frame_filter. Load reads the stored blocks, Set and MayHold place and test a hash,
 * AddRecent adds the recent hashes to a filter that still has room, and Rebuild sizes and writes a
 * new one. hashes_ records the moved-hash count the words in memory belong to, so a caller can
 * tell, through LoadedFor, whether to load or rebuild.
 */
#include "archive/frame_filter.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace orvante::archive {
namespace {

static_assert(std::endian::native == std::endian::little, "blocks are kept little-endian");

struct Place {
  std::size_t word;
  std::uint64_t bits;
};

// Scaling the high 32 bits by the word count maps them evenly onto [0, words) without a division:
// with 8192 words and x >> 32 equal to 2^31, the word is 4096. The three 6-bit fields may pick the
// same bit, so fewer than three bits can be set.
Place PlaceOf(std::uint64_t hash, std::size_t words) {
  const std::uint64_t x = hash * FrameFilter::kMix;
  const auto word = static_cast<std::size_t>(((x >> 32) * words) >> 32);
  const std::uint64_t bits = (std::uint64_t{1} << ((x >> 14) & 63)) |
                             (std::uint64_t{1} << ((x >> 20) & 63)) |
                             (std::uint64_t{1} << ((x >> 26) & 63));
  return {word, bits};
}

}  // namespace

std::int64_t MovedHashes(Connection& connection) {
  return connection.QueryInteger(kMovedHashesSql);
}

void FrameFilter::Load(Connection& connection, std::int64_t hashes) {
  words_.clear();
  // Marked as not loaded while reading, so a throw part-way leaves LoadedFor false for every
  // count.
  hashes_ = -1;
  // Room for all blocks at once: grown block by block, the array would pass through twice
  // its size.
  words_.reserve(
      static_cast<std::size_t>(connection.QueryInteger("SELECT count(*) FROM frame_filter")) *
      kBlockWords);
  Statement blocks(connection, "SELECT block, bits FROM frame_filter ORDER BY block");
  while (blocks.Step()) {
    const auto block = static_cast<std::size_t>(blocks.Integer(0));
    const auto bits = blocks.Blob(1);
    // Blocks must run 0, 1, 2 and on with no gap, each exactly 65536 bytes.
    if (block != words_.size() / kBlockWords || bits.size() != kBlockWords * 8) {
      // Not a filter this program wrote: none, every hash is looked up.
      words_.clear();
      break;
    }
    words_.resize(words_.size() + kBlockWords);
    std::memcpy(words_.data() + block * kBlockWords, bits.data(), bits.size());
  }
  // Set even when the rows were refused, so the empty filter counts as this archive's and every
  // hash is looked up.
  hashes_ = hashes;
}

void FrameFilter::Forget() {
  words_.clear();
  words_.shrink_to_fit();
  hashes_ = -1;
}

bool FrameFilter::MayHold(std::uint64_t hash) const {
  if (words_.empty()) return true;
  const Place place = PlaceOf(hash, words_.size());
  return (words_[place.word] & place.bits) == place.bits;
}

void FrameFilter::Set(std::uint64_t hash) {
  const Place place = PlaceOf(hash, words_.size());
  words_[place.word] |= place.bits;
}

void FrameFilter::WriteBlock(Statement& insert, std::size_t block) {
  insert.Reset()
      .Bind(1, static_cast<std::int64_t>(block))
      .Bind(2, std::span<const std::uint8_t>(
                   reinterpret_cast<const std::uint8_t*>(words_.data() + block * kBlockWords),
                   kBlockWords * 8));
  insert.Step();
}

bool FrameFilter::AddRecent(Connection& connection, std::int64_t hashes) {
  const auto bits = static_cast<std::int64_t>(words_.size() * 64);
  // Refuses once fewer than kLeastBits bits per hash would remain: 8192 words (524288 bits) take
  // at most 262144 hashes.
  if (words_.empty() || hashes * kLeastBits > bits) return false;
  std::vector<bool> changed(words_.size() / kBlockWords);
  Statement recent(connection, "SELECT hash FROM recent_frame_hashes");
  while (recent.Step()) {
    const auto hash = std::bit_cast<std::uint64_t>(recent.Integer(0));
    Set(hash);
    // Flags the block holding the word just changed, so only changed blocks are rewritten.
    changed[PlaceOf(hash, words_.size()).word / kBlockWords] = true;
  }
  Statement insert(connection, "INSERT OR REPLACE INTO frame_filter (block, bits) VALUES (?1, ?2)");
  for (std::size_t block = 0; block < changed.size(); ++block) {
    if (changed[block]) WriteBlock(insert, block);
  }
  hashes_ = hashes;
  return true;
}

void FrameFilter::Rebuild(Connection& connection, std::int64_t hashes) {
  Forget();
  connection.Execute("DELETE FROM frame_filter");
  if (hashes >= kFilterFrom) {
    // At kBuildBits bits per hash, 2^18 hashes want 16384 words; the count then takes one block
    // beyond the whole blocks, here 3 blocks of 8192.
    const auto wanted = static_cast<std::size_t>(hashes * kBuildBits / 64);
    words_.assign((wanted / kBlockWords + 1) * kBlockWords, 0);
    Statement rows(connection,
                   "SELECT hash FROM frame_hashes UNION ALL SELECT hash FROM middle_frame_hashes");
    while (rows.Step())
      Set(std::bit_cast<std::uint64_t>(rows.Integer(0)));
    Statement insert(connection, "INSERT INTO frame_filter (block, bits) VALUES (?1, ?2)");
    for (std::size_t block = 0; block < words_.size() / kBlockWords; ++block)
      WriteBlock(insert, block);
  }
  // Below kFilterFrom the table is left empty and words_ empty, which Load and MayHold treat as no
  // filter.
  hashes_ = hashes;
}

}  // namespace orvante::archive
