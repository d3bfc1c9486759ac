#pragma once

#include "core/util/local_time.h"

#include <QString>
#include <QStringView>

// Whether a backslash also separates path components (Windows) or is an ordinary character.
enum class PathStyle { Posix, Windows };
PathStyle native_path_style();

struct SplitPath
{
    QString stem;
    QString extension; // from the last dot of the last component, or empty
};

// The extension starts at the last dot of the last component, provided something other than a
// dot comes before that dot within the component: ".hidden" and ".." have none.
SplitPath split_extension(QStringView path, PathStyle style);

// The path with its extension (if any) replaced by "." and `extension`.
QString replace_extension(QStringView path, QStringView extension, PathStyle style);

// What the save flow writes: the measurements (CSV or TXT) or the raw log.
enum class ExportKind { Measurements, Log };

// Whether the path's extension names the other kind of file than the one being saved: ".csv"
// or ".txt" when the log is saved, ".log" when the measurements are; letter case aside.
bool names_other_export(QStringView path, ExportKind saving, PathStyle style);

// "Ardvane_Log_2025-08-15_10-30-00": offered by the save dialog, without an extension.
QString default_export_name(const LocalDateTime &now);
