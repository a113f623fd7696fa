#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace orvante::exports {

// A file written under a temporary name in its target folder, flushed to disk and renamed
// into place by Commit(), so that a failed write or a power cut leaves an earlier file of
// that name as it was. Only regular files are replaced that way: a symbolic link keeps
// pointing where it did and the file it points to is replaced; a device, FIFO or socket
// is opened and written directly, as a shell's "> target" would; a folder is refused.
// Any failure is kept; later writes are then ignored and Commit() reports it.
class SafeFile {
 public:
  explicit SafeFile(std::string path);
  ~SafeFile();  // removes the temporary file unless committed
  SafeFile(const SafeFile&) = delete;
  SafeFile& operator=(const SafeFile&) = delete;

  void Write(std::string_view bytes);

  // Flushes and closes the temporary file, renames it to the target and flushes the
  // target's folder; for a direct write it closes the target. True on success; otherwise
  // error() says why and the temporary file is gone.
  bool Commit();

  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }
  // The reason of the first failure ("Permission denied"), empty while all is well.
  const std::string& error() const { return error_; }

 private:
  void Fail(int error_number);
  void Discard();
  void OpenDirectly();
  // Creates the temporary file beside target_ with mode, owner and group (-1: the
  // process's own, as for a new file).
  void OpenTemporary(mode_t mode, uid_t owner, gid_t group);

  std::string path_;
  // The regular file that the rename replaces: path_ with its symbolic links followed.
  std::string target_;
  std::string temp_path_;
  std::string error_;
  int fd_ = -1;
  bool direct_ = false;  // fd_ is the target itself
  bool committed_ = false;
};

// Writes content to path through a SafeFile. Returns the empty text on success and the
// reason of the failure otherwise.
std::string WriteFileSafely(const std::string& path, std::string_view content);

// Status line text of a finished export: "<path> has been written", or the path and the
// reason when it failed.
std::string WrittenStatus(const std::string& path, const std::string& error);

}  // namespace orvante::exports
