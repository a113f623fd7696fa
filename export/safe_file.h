#pragma once

#include <string>
#include <string_view>

namespace orvante::exports {

// A file written under a temporary name in its target folder and renamed into place by
// Commit(), so that a failed write leaves an earlier file of that name as it was.
// Any failure is kept; later writes are then ignored and Commit() reports it.
class SafeFile {
 public:
  explicit SafeFile(std::string path);
  ~SafeFile();  // removes the temporary file unless committed
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  void Write(std::string_view bytes);

  // Closes the temporary file and renames it to the path. True on success; otherwise
  // error() says why and the temporary file is gone.
  bool Commit();

  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  // The reason of the first failure ("Permission denied"), empty while all is well.
  const std::string& error() const { return error_; }

 private:
  void Fail(int error_number);
  void Discard();

  std::string path_;
  std::string temp_path_;
  std::string error_;
  int fd_ = -1;
  bool committed_ = false;
};

// Writes content to path through a SafeFile. Returns the empty text on success and the
// reason of the failure otherwise.
std::string WriteFileSafely(const std::string& path, std::string_view content);

// Status line text of a finished export: "<path> has been written", or the path and the
// reason when it failed.
std::string WrittenStatus(const std::string& path, const std::string& error);

}  // namespace orvante::exports
