// Renders the real main window and each secondary window into PNG files, for the user docs.
// Usage: serial-logger-screenshots [output folder]   (run under X, e.g. xvfb-run -a)
#include "core/chart/chart_model.h"
#include "gui/app/app_startup.h"
#include "gui/app/serial_data_logger_app.h"
#include "gui/chart/chart_window.h"
#include "gui/panes/line_pane.h"
#include "gui/widgets/choice_box.h"
#include "support/app_test_access.h"

#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QMainWindow>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// Time for the window system to map and paint a window before it is grabbed.
constexpr int settle_ms = 400;

void settle()
{
    QEventLoop loop;
    QTimer::singleShot(settle_ms, &loop, &QEventLoop::quit);
    loop.exec();
}

bool save(QWidget *window, const QString &path)
{
    const bool ok = window->grab().save(path);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(path));
    return ok;
}

// Shows each secondary window for real, grabs it and closes it as the user would.
class ScreenshotPrompts : public Prompts
{
public:
    QString next_path;
    bool all_saved = true;

    int exec_dialog(QDialog &dialog) override
    {
        QPointer<QDialog> guard(&dialog);
        const QString path = next_path;
        QTimer::singleShot(settle_ms, &dialog, [this, guard, path] {
            all_saved = save(guard, path) && all_saved;
            guard->close();
        });
        return dialog.exec();
    }
};

void fill_sample_data(SerialDataLoggerApp &app)
{
    // Shown as if received, without the caches behind them.
    app.ui().debug_console->setLineSource(nullptr);
    app.ui().data_display->setLineSource(nullptr);
    const char *readings[][2] = {{"12.50", "g"},   {"12.48", "g"},  {"12.51", "g"},
                                 {"-0.02", "g"},   {"250.00", "g"}, {"249.97", "g"},
                                 {"1.2345", "kg"}, {"1.2347", "kg"}};
    int ms = 123;
    int second = 0;
    for (const auto &reading : readings) {
        const QString time = QStringLiteral("10:30:%1.%2")
                                 .arg(second, 2, 10, QLatin1Char('0'))
                                 .arg(ms, 3, 10, QLatin1Char('0'));
        const QString value = QString::fromLatin1(reading[0]);
        const QString unit = QString::fromLatin1(reading[1]);
        app.ui().debug_console->appendText(
            QStringLiteral("[%1] RAW → +  %2 %3\n").arg(time, value, unit));
        app.ui().data_display->appendText(
            QStringLiteral("[2025-08-15 %1] --> %2 %3\n").arg(time, value, unit));
        second += 1;
        ms = (ms + 211) % 1000;
    }
    app.ui().debug_console->appendText(QStringLiteral("[10:30:08.400] RAW → ----------------\n"));
    AppTestAccess::set_records_received(app, 8);
    app.ui().com_port_combo->show_text(QStringLiteral("/dev/ttyUSB0"));
    app.ui().file_path_entry->setText(QDir::homePath() +
                                      QStringLiteral("/Ardvane_Log_2025-08-15_10-30-00.csv"));
    app.ui().connect_button->setEnabled(false);
    app.ui().disconnect_button->setEnabled(true);
    app.update_status(QStringLiteral("Receiving data... Last: 1.2347 kg"),
                      QStringLiteral("success"));
}

// Three minutes of a filling line on a scale: each container filled to about 500 g in 20 s,
// held, then taken off; ten readings a second with a little noise.
qint64 fill_chart_model(ChartModel &model)
{
    const qint64 start = QDateTime(QDate(2025, 8, 15), QTime(10, 30)).toMSecsSinceEpoch();
    quint32 noise = 12345;
    qint64 t = start;
    for (int i = 0; i < 1800; ++i) {
        t = start + i * 100;
        const double phase = std::fmod(i / 10.0, 30.0);
        double grams = phase < 20 ? 500.0 * phase / 20 : phase < 27 ? 500.0 + (i % 300) / 60.0 : 0;
        noise = noise * 1103515245u + 12345u;
        grams += double(int(noise >> 16) % 100 - 50) / 100.0;
        const QString stamp =
            QDateTime::fromMSecsSinceEpoch(t).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
        model.add_reading(t, stamp, QString::number(grams, 'f', 2), QStringLiteral("g"));
    }
    return t;
}

} // namespace

int main(int argc, char *argv[])
{
    // A home of its own, so the settings folder the program creates lands nowhere real.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    QApplication app(argc, argv);
    // The style sheet is compiled into the static app library, whose resources are not
    // registered by themselves.
    Q_INIT_RESOURCE(resources);
    const QString out_dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs");
    QDir().mkpath(out_dir);

    if (auto error = apply_theme(app))
        std::printf("theme not applied: %s\n", qPrintable(*error));

    auto *root = new QMainWindow;
    root->resize(1000, 680);
    root->move(40, 40);
    auto prompts = std::make_shared<ScreenshotPrompts>();
    Services services;
    services.prompts = prompts;
    auto *logger = new SerialDataLoggerApp(root, services);
    root->show();
    fill_sample_data(*logger);
    settle();
    bool ok = save(root, out_dir + QStringLiteral("/screenshot.png"));
    // The console with a received line long enough to wrap, and a selection.
    logger->ui().debug_console->appendText(
        QStringLiteral("[10:30:08.512] RAW → UnicodeDecodeError. Raw Hex: 53 54 2C 47 53 2C 2B "
                       "30 30 31 32 2E 35 30 FF 6B 67 20 20 20 20 4E 45 54 20 57 45 49 47 48 54 "
                       "20 52 45 41 44 49 4E 47 20 46 52 4F 4D 20 53 43 41 4C 45\n"));
    logger->ui().debug_console->select({2, 15}, {3, 14});
    logger->ui().notebook->setCurrentIndex(1);
    logger->ui().debug_console->scrollToEnd();
    settle();
    ok = save(root, out_dir + QStringLiteral("/console.png")) && ok;
    logger->ui().debug_console->select({}, {});
    logger->ui().notebook->setCurrentIndex(0);

    prompts->next_path = out_dir + QStringLiteral("/version.png");
    logger->show_version_info();
    prompts->next_path = out_dir + QStringLiteral("/instructions.png");
    logger->show_instructions();
    prompts->next_path = out_dir + QStringLiteral("/contact.png");
    logger->show_contact_info();
    prompts->next_path = out_dir + QStringLiteral("/welcome.png");
    logger->_show_welcome_popup();

    ChartModel chart_model;
    const qint64 last = fill_chart_model(chart_model);
    auto *chart = new ChartWindow(chart_model, *prompts, [last] { return last + 4000; });
    chart->resize(1000, 640);
    chart->move(60, 60);
    chart->show();
    settle();
    chart->refresh();
    settle();
    ok = save(chart, out_dir + QStringLiteral("/chart.png")) && ok;
    delete chart;

    ok = ok && prompts->all_saved;
    delete root;
    return ok ? 0 : 1;
}
