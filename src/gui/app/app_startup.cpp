/*
 * Prepares a Qt application for its event loop: style sheet, translations, main window with place
 * and icon, and the application object inside it. start_main_window() runs the window steps in
 * order, and a theme or icon that fails to load is printed while startup goes on.
 * install_translators() has to come before it, because tr() looks a text up at the moment it is
 * called.
 */
#include "gui/app/app_startup.h"

#include "core/util/console_output.h"
#include "gui/app/resource_path.h"
#include "gui/app/serial_data_logger_app.h"
#include "gui/widgets/window_placement.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QImageReader>
#include <QLibraryInfo>
#include <QLocale>
#include <QMainWindow>
#include <QScreen>
#include <QTranslator>
#include <QWidget>

#ifdef Q_OS_WIN
void set_windows_app_id_impl();
#endif

void set_windows_app_id()
{
#ifdef Q_OS_WIN
    set_windows_app_id_impl();
#endif
}

std::optional<QString> apply_theme(QApplication &app)
{
    // The theme is compiled into a static library, whose resources must be registered by hand.
    Q_INIT_RESOURCE(resources);
    QFile file(QStringLiteral(":/theme.qss"));
    // A theme that cannot be opened returns before setStyle(), so the application keeps the style
    // it had instead of ending up half themed.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return file.errorString();
    app.setStyle(QStringLiteral("Fusion"));
    app.setStyleSheet(QString::fromUtf8(file.readAll()));
    return std::nullopt;
}

void set_main_window_icon(QWidget *window, const std::function<void(const QString &)> &print)
{
#if defined(Q_OS_WIN) || defined(Q_OS_MACOS)
#ifdef Q_OS_WIN
    const QString name = QStringLiteral("Ardvane.ico");
#else
    const QString name = QStringLiteral("Ardvane.png");
#endif
    QIcon icon;
    if (auto error = load_icon_file(resource_path(name), icon)) {
        print(QStringLiteral("Failed to set icon in main block: %1").arg(*error));
        return;
    }
#ifdef Q_OS_WIN
    window->setWindowIcon(icon);
#else
    // The default icon of every window created from now on.
    QApplication::setWindowIcon(icon);
    window->setWindowIcon(icon);
#endif
#else
    Q_UNUSED(window);
    Q_UNUSED(print);
#endif
}

namespace {

void install_translator(QCoreApplication &app, const QString &name, const QString &folder)
{
    // installTranslator() takes no ownership, so the application as parent keeps the translator
    // alive; one that found no file is deleted at once.
    auto *translator = new QTranslator(&app);
    // For a German system, the name and the "_" prefix lead to a file such as qtbase_de in the
    // folder.
    if (translator->load(QLocale::system(), name, QStringLiteral("_"), folder))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

} // namespace

void install_translators(QCoreApplication &app)
{
    // Qt's own texts come from the system's Qt, when its translations are installed; the
    // program's are built into it. The one installed last is asked first.
    install_translator(app, QStringLiteral("qtbase"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath));
    install_translator(app, QStringLiteral("serial-data-logger"), QStringLiteral(":/i18n"));
}

QMainWindow *start_main_window(QApplication &app)
{
    QApplication::setApplicationName(QStringLiteral("serial-data-logger"));
    auto *root = new QMainWindow;
    // An accepted close only hides the window. The object lives on until it is deleted explicitly,
    // and that deletion triggers the quit connected below.
    root->setAttribute(Qt::WA_DeleteOnClose, false);
    if (auto error = apply_theme(app))
        print_line_to_stdout(QStringLiteral("The theme cannot be applied: %1").arg(*error));
    center_window(root);
    set_main_window_icon(root, print_line_to_stdout);
    QObject::connect(root, &QObject::destroyed, &app, &QCoreApplication::quit);
    new SerialDataLoggerApp(root);
    return root;
}
