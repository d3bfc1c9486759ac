/*
 * Finds, swaps and classifies a path's extension from its text alone. Replacing and comparing both
 * go through split_extension, so they agree on where an extension begins.
 */
#include "core/export/save_path.h"

#include <algorithm>

PathStyle native_path_style()
{
#ifdef Q_OS_WIN
    return PathStyle::Windows;
#else
    return PathStyle::Posix;
#endif
}

SplitPath split_extension(QStringView path, PathStyle style)
{
    // Stays -1 when there is no separator, so the scan below then begins at index 0.
    qsizetype separator = path.lastIndexOf(u'/');
    if (style == PathStyle::Windows)
        separator = std::max(separator, path.lastIndexOf(u'\\'));
    const qsizetype dot = path.lastIndexOf(u'.');
    if (dot > separator) {
        // In "a/..b" the separator is at 1 and the last dot at 3; index 2 is a dot too, so the
        // path stays whole.
        for (qsizetype i = separator + 1; i < dot; ++i) {
            if (path[i] != u'.')
                return {path.left(dot).toString(), path.mid(dot).toString()};
        }
    }
    return {path.toString(), QString()};
}

QString replace_extension(QStringView path, QStringView extension, PathStyle style)
{
    QString out = split_extension(path, style).stem;
    out += u'.';
    out += extension;
    return out;
}

bool names_other_export(QStringView path, ExportKind saving, PathStyle style)
{
    const QString extension = split_extension(path, style).extension.toLower();
    if (saving == ExportKind::Log)
        return extension == u".csv" || extension == u".txt";
    return extension == u".log";
}

QString default_export_name(const LocalDateTime &now)
{
    return QStringLiteral("Ardvane_Log_") + format_local_time(now, u"%Y-%m-%d_%H-%M-%S");
}
