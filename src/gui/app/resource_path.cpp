/*
 * Works out the folder that holds the program's resource files from where the executable runs, and
 * builds full native paths from it.
 */
#include "gui/app/resource_path.h"

#include <QCoreApplication>
#include <QDir>

#ifndef LOGGER_INSTALL_BINDIR
#define LOGGER_INSTALL_BINDIR ""
#define LOGGER_INSTALL_DATADIR ""
#endif

QString resource_directory_for(const QString &application_dir, const QString &install_bindir,
                               const QString &install_datadir, bool macos_bundle)
{
    const QString app_dir = QDir::cleanPath(application_dir);
    // For example, /Applications/X.app/Contents/MacOS gives
    // /Applications/X.app/Contents/Resources.
    if (macos_bundle && app_dir.endsWith(QStringLiteral(".app/Contents/MacOS")))
        return QDir::cleanPath(app_dir + QStringLiteral("/../Resources"));
    // Both sides are cleaned before comparing, so a trailing slash or a ".." in the configured
    // folder does not prevent a match. Without a configured folder this rule is skipped.
    if (!install_bindir.isEmpty() && app_dir == QDir::cleanPath(install_bindir))
        return QDir::cleanPath(install_datadir);
    return app_dir;
}

QString resource_path(const QString &relative_name)
{
#ifdef Q_OS_MACOS
    constexpr bool macos = true;
#else
    constexpr bool macos = false;
#endif
    const QString dir = resource_directory_for(QCoreApplication::applicationDirPath(),
                                               QStringLiteral(LOGGER_INSTALL_BINDIR),
                                               QStringLiteral(LOGGER_INSTALL_DATADIR), macos);
    return QDir::toNativeSeparators(dir + QLatin1Char('/') + relative_name);
}
