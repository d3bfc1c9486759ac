#pragma once

#include "core/export/export_encoders.h"
#include "core/export/export_file.h"

#include <QString>

#include <functional>
#include <optional>

class JournalStore;

// Told how many rows have gone out; returns false to stop the export.
using JournalExportProgress = std::function<bool(qint64 rows_done)>;

// Writes a stored session's measurements (CSV/TXT) or console (log) with the program's own
// writers, a chunk at a time: the file holds the same bytes as saving the caches that session
// filled would give. Blocking; run it on a worker thread with a store of its own for a large
// session. The result is the first failure's reason (read, write, or stopped).
std::optional<QString> export_session_measurements(const JournalStore &store, qint64 session,
                                                   const QString &path, SaveMode mode,
                                                   MeasurementFormat format,
                                                   const JournalExportProgress &progress = {});
std::optional<QString> export_session_log(const JournalStore &store, qint64 session,
                                          const QString &path, SaveMode mode, LogLineEnds line_ends,
                                          const JournalExportProgress &progress = {});
