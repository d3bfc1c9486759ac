/*
 * Runs the real application in a temporary home folder and turns its error and warning boxes into
 * counted lines on standard error. The constructor points HOME at that folder and writes
 * config.json there before it builds the window and the application, and the destructor puts the
 * old value back once the window is gone. run_events_until does the waiting by turning a local
 * event loop.
 */
#include "bench_app.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTimer>

#include <cstdio>

void SilentPrompts::show_error(QWidget *, const QString &title, const QString &text)
{
    ++problems;
    std::fprintf(stderr, "error box: %s: %s\n", qPrintable(title), qPrintable(text));
}

void SilentPrompts::show_warning(QWidget *, const QString &title, const QString &text)
{
    ++problems;
    std::fprintf(stderr, "warning box: %s: %s\n", qPrintable(title), qPrintable(text));
}

BenchApp::BenchApp(std::shared_ptr<PortProvider> ports)
{
    old_home_ = qgetenv("HOME");
    qputenv("HOME", home_.path().toUtf8());
    const QString settings_dir = home_.path() + QStringLiteral("/.DuzirazOzuvAzirav");
    QDir().mkpath(settings_dir);
    QFile config(settings_dir + QStringLiteral("/config.json"));
    if (config.open(QIODevice::WriteOnly))
        config.write("{\n    \"show_welcome\": false\n}\n");
    config.close();

    root_ = new QMainWindow;
    root_->resize(1000, 700);
    Services services;
    services.prompts = prompts_;
    services.ports = std::move(ports);
    services.print = [](const QString &line) { std::fprintf(stderr, "%s\n", qPrintable(line)); };
    app_ = new SerialDataLoggerApp(root_, services);
}

BenchApp::~BenchApp()
{
    // The QPointer becomes null if the window has already been destroyed, and deleting null does
    // nothing.
    delete root_.data();
    qputenv("HOME", old_home_);
}

void BenchApp::show_and_settle()
{
    root_->show();
    // The port scan and any other start-up timers run once before measuring.
    run_events_until([] { return false; }, 250);
}

bool run_events_until(const std::function<bool()> &condition, int timeout_ms)
{
    if (condition())
        return true;
    // A real event loop, as the program runs it, with a light poll of the condition.
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(2);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (condition())
            loop.quit();
    });
    QTimer::singleShot(timeout_ms, &loop, &QEventLoop::quit);
    poll.start();
    loop.exec();
    // Asked again after the loop, so a timeout gives false unless the condition came true since
    // the last poll.
    return condition();
}
