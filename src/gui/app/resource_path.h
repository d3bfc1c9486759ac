#pragma once

#include <QString>

// Full path of a resource file (the icons). The folder is chosen from where the program runs;
// whether the file is there is for the caller to find out.
QString resource_path(const QString &relative_name);

// The folder rule on its own, for tests: the executable's folder, the bundle's Resources
// folder on macOS, or the installed data folder when the executable runs from the install.
QString resource_directory_for(const QString &application_dir, const QString &install_bindir,
                               const QString &install_datadir, bool macos_bundle);
