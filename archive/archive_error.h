#pragma once

#include <stdexcept>
#include <string>

namespace orvante::archive {

enum class ErrorKind {
  CannotOpen,   // the file or its folder cannot be opened or created
  NotDatabase,  // the file is not an SQLite database at all
  Foreign,      // an SQLite database, but not an archive of this program
  Corrupt,      // an archive whose pages are damaged
  TooNew,       // written by a later version of the program, with a schema it does not know
  Locked,       // another program holds the lock longer than the busy timeout
  Full,         // the disk (or the file's size limit) is full
  ReadOnly,     // the file or its folder cannot be written
  Other,
};

// A failure of the archive: the file it concerns and the reason in words.
class ArchiveError : public std::runtime_error {
 public:
  ArchiveError(ErrorKind kind, std::string path, std::string reason)
      : std::runtime_error(path + ": " + reason),
        kind_(kind),
        path_(std::move(path)),
        reason_(std::move(reason)) {}

  ErrorKind kind() const { return kind_; }
  const std::string& path() const { return path_; }
  const std::string& reason() const { return reason_; }

 private:
  ErrorKind kind_;
  std::string path_;
  std::string reason_;
};

}  // namespace orvante::archive
