#pragma once

#include <span>

#include "archive/sqlite_handle.h"

namespace orvante::archive {

// Marks an SQLite file as an archive of this program (PRAGMA application_id).
inline constexpr std::int64_t kApplicationId = 0x4F525641;

// One step of the schema: the statements that take a file from version - 1 to version.
struct SchemaStep {
  int version;
  const char* sql;
};

// Every step from an empty file on, in order; the last one's version is the schema this
// program writes. A new version is a new step at the end; a step is never changed once
// released, since files in use were made by it.
std::span<const SchemaStep> SchemaSteps();
int CurrentSchemaVersion();

// Takes the file from the version it has to CurrentSchemaVersion(), one transaction for all
// steps, and marks it with kApplicationId. Another process may have done it meanwhile:
// the version is read again inside the transaction.
void MigrateSchema(Connection& connection);

}  // namespace orvante::archive
