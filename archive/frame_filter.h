#pragma once

#include <cstdint>
#include <vector>

#include "archive/sqlite_handle.h"

namespace orvante::archive {

// The rows of middle_frame_hashes and frame_hashes: the hashes moved out of
// recent_frame_hashes. Their count tells which filter belongs to the archive.
inline constexpr const char* kMovedHashesSql =
    "SELECT coalesce(sum(value), 0) FROM totals WHERE name IN ('frame_hashes', "
    "'middle_frame_hashes')";
std::int64_t MovedHashes(Connection& connection);

// A filter over the moved hashes (those in middle_frame_hashes and frame_hashes), kept in the
// archive's table frame_filter. It tells for sure that a hash is not there, so that a new
// frame is not looked up in tables far larger than the page cache (a page read for nearly
// every frame); a hash that may be there is looked up as before. Every moved hash has its
// bits set: whoever moves recent hashes sets theirs in the same transaction.
//
// The filter is an array of 64-bit words, stored in blocks of kBlockWords words (block n
// holds words n * kBlockWords on, each little-endian). Of x = hash * kMix (mod 2^64), the
// high 32 bits pick the word (x >> 32 times the word count, shifted right by 32), and bits
// 14-19, 20-25 and 26-31 pick three bits in it. No rows: no filter, every hash may be there.
class FrameFilter {
 public:
  static constexpr std::size_t kBlockWords = 8192;  // 64 KiB a block
  static constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15u;
  // Built with about kBuildBits bits per hash (5 MB at ten million frames), and built again
  // at twice the size once fewer than kLeastBits are left: about one in 6 (just built) to
  // one in 2.5 of the new frames is looked up in vain.
  static constexpr std::int64_t kBuildBits = 4;
  static constexpr std::int64_t kLeastBits = 2;
  // Below this many moved hashes there is no filter: their tables stay in the page cache.
  static constexpr std::int64_t kFilterFrom = 1 << 18;

  // Whether the filter in memory is the archive's for `hashes` moved hashes.
  bool LoadedFor(std::int64_t hashes) const { return hashes_ == hashes; }
  // Reads the archive's filter; `hashes` is the count of moved hashes it belongs to.
  void Load(Connection& connection, std::int64_t hashes);
  // Drops the filter in memory, so that the next use reads it again.
  void Forget();
  bool MayHold(std::uint64_t hash) const;

  // Before the rows of recent_frame_hashes move, when `hashes` hashes will have been moved:
  // sets their bits and writes the blocks they changed. False, with nothing
  // done, when the filter is to be built afresh after the move instead (it would be left with
  // too few bits per hash, or there is none). The filter in memory must be the archive's.
  bool AddRecent(Connection& connection, std::int64_t hashes);
  // Builds the filter from the moved hashes and writes it; below kFilterFrom hashes, removes
  // it.
  void Rebuild(Connection& connection, std::int64_t hashes);

 private:
  void Set(std::uint64_t hash);
  void WriteBlock(Statement& insert, std::size_t block);

  std::vector<std::uint64_t> words_;  // empty: every hash may be there
  std::int64_t hashes_ = -1;          // -1: nothing loaded
};

}  // namespace orvante::archive
