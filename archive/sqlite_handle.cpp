/*
 * Wraps the SQLite C API: Connection owns the database handle, and Statement owns a prepared
 * statement that refers to a Connection, so a Statement must not outlive it. Every failing result
 * goes to Connection::Fail. Fail maps the code to an ErrorKind through KindOfResult and throws
 * ArchiveError with a readable reason and SQLite's message. Extended result codes are enabled on
 * open, so the codes seen here carry extended bits.
 */
#include "archive/sqlite_handle.h"

namespace orvante::archive {
namespace {

std::string Reason(ErrorKind kind, const char* message) {
  std::string reason;
  switch (kind) {
    case ErrorKind::CannotOpen:
      reason = "cannot be opened";
      break;
    case ErrorKind::NotDatabase:
      reason = "is not an SQLite database";
      break;
    case ErrorKind::Corrupt:
      reason = "is damaged";
      break;
    case ErrorKind::Locked:
      reason = "is locked by another program";
      break;
    case ErrorKind::Full:
      reason = "cannot grow: the disk is full";
      break;
    case ErrorKind::ReadOnly:
      reason = "cannot be written";
      break;
    default:
      reason = "failed";
      break;
  }
  // For Locked with the message "database is locked" the reason is "is locked by another program
  // (database is locked)".
  return reason.append(" (").append(message).append(")");
}

}  // namespace

ErrorKind KindOfResult(int result_code) {
  // Masking keeps the primary code: an extended SQLITE_BUSY_SNAPSHOT, 517, becomes 5, SQLITE_BUSY,
  // and so Locked.
  switch (result_code & 0xFF) {
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      return ErrorKind::CannotOpen;
    case SQLITE_NOTADB:
      return ErrorKind::NotDatabase;
    case SQLITE_CORRUPT:
      return ErrorKind::Corrupt;
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return ErrorKind::Locked;
    case SQLITE_FULL:
      return ErrorKind::Full;
    case SQLITE_READONLY:
      return ErrorKind::ReadOnly;
    default:
      return ErrorKind::Other;
  }
}

Connection::Connection(const std::string& path, bool create) : path_(path) {
  // With NOMUTEX SQLite does no locking of its own, so one connection must not be used from two
  // threads at once.
  const int flags = SQLITE_OPEN_READWRITE | (create ? SQLITE_OPEN_CREATE : 0) | SQLITE_OPEN_NOMUTEX;
  const int result = sqlite3_open_v2(path.c_str(), &db_, flags, nullptr);
  if (result != SQLITE_OK) {
    // open_v2 may allocate a handle even when it fails; its message is more specific than the
    // code's generic text. The handle is closed and nulled, so the destructor closes nothing.
    const std::string message = db_ != nullptr ? sqlite3_errmsg(db_) : sqlite3_errstr(result);
    sqlite3_close(db_);
    db_ = nullptr;
    const ErrorKind kind = KindOfResult(result);
    throw ArchiveError(kind, path_, Reason(kind, message.c_str()));
  }
  sqlite3_extended_result_codes(db_, 1);
}

Connection::~Connection() {
  sqlite3_close_v2(db_);
}

void Connection::SetBusyTimeout(int milliseconds) {
  // Kept so that ShrinkLog can restore this timeout after its own zero timeout.
  busy_timeout_ms_ = milliseconds;
  sqlite3_busy_timeout(db_, milliseconds);
}

void Connection::ShrinkLog() {
  if (InTransaction()) return;
  // A zero timeout makes the checkpoint give up at once instead of waiting on other connections;
  // its result is ignored, so a busy log stays as it is.
  sqlite3_busy_timeout(db_, 0);
  sqlite3_wal_checkpoint_v2(db_, nullptr, SQLITE_CHECKPOINT_TRUNCATE, nullptr, nullptr);
  sqlite3_busy_timeout(db_, busy_timeout_ms_);
}

void Connection::Execute(const char* sql) {
  const int result = sqlite3_exec(db_, sql, nullptr, nullptr, nullptr);
  if (result != SQLITE_OK) Fail(result);
}

std::int64_t Connection::QueryInteger(const char* sql) {
  Statement statement(*this, sql);
  // A statement with no row yields 0; the statement is finalized on return.
  return statement.Step() ? statement.Integer(0) : 0;
}

void Connection::Fail(int result_code) const {
  const ErrorKind kind = KindOfResult(result_code);
  // The connection's message belongs to its last call; an earlier code keeps its own text.
  const char* message = sqlite3_extended_errcode(db_) == result_code ? sqlite3_errmsg(db_)
                                                                     : sqlite3_errstr(result_code);
  throw ArchiveError(kind, path_, Reason(kind, message));
}

Statement::Statement(Connection& connection, const char* sql) : connection_(connection) {
  // The length -1 reads up to the terminating NUL; PERSISTENT tells SQLite the statement will be
  // reused many times.
  const int result = sqlite3_prepare_v3(connection.get(), sql, -1, SQLITE_PREPARE_PERSISTENT,
                                        &statement_, nullptr);
  if (result != SQLITE_OK) connection.Fail(result);
}

Statement::~Statement() {
  sqlite3_finalize(statement_);
}

Statement& Statement::Reset() {
  sqlite3_reset(statement_);
  // Without clearing, a parameter left unbound on the next use would keep its old value instead of
  // NULL.
  sqlite3_clear_bindings(statement_);
  return *this;
}

Statement& Statement::Bind(int index, std::int64_t value) {
  const int result = sqlite3_bind_int64(statement_, index, value);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, double value) {
  const int result = sqlite3_bind_double(statement_, index, value);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, std::string_view text) {
  const int result =
      sqlite3_bind_text64(statement_, index, text.data(), text.size(), nullptr, SQLITE_UTF8);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

Statement& Statement::Bind(int index, std::span<const std::uint8_t> blob) {
  // A null pointer would bind NULL; an empty blob is still a blob.
  static constexpr std::uint8_t kEmpty = 0;
  const void* data = blob.empty() ? &kEmpty : blob.data();
  const int result = sqlite3_bind_blob64(statement_, index, data, blob.size(), nullptr);
  if (result != SQLITE_OK) connection_.Fail(result);
  return *this;
}

bool Statement::Step() {
  const int result = sqlite3_step(statement_);
  if (result == SQLITE_ROW) return true;
  if (result == SQLITE_DONE) return false;
  // Resetting before the throw leaves the statement reusable on its next call, since Fail never
  // returns.
  sqlite3_reset(statement_);
  connection_.Fail(result);
}

std::string_view Statement::Text(int column) const {
  const auto* text = sqlite3_column_text(statement_, column);
  // The byte count is read after the text call, whose conversion it measures; the view is valid
  // only until the next Step or Reset.
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  return text == nullptr ? std::string_view()
                         : std::string_view(reinterpret_cast<const char*>(text), size);
}

std::span<const std::uint8_t> Statement::Blob(int column) const {
  const auto* blob = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
  const auto size = static_cast<std::size_t>(sqlite3_column_bytes(statement_, column));
  // A zero-length blob comes back as a null pointer and is returned as an empty span.
  return blob == nullptr ? std::span<const std::uint8_t>()
                         : std::span<const std::uint8_t>(blob, size);
}

}  // namespace orvante::archive
