#include "bench_startup.h"

#include "gui/app/app_startup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// CLOCK_MONOTONIC is one clock for the whole system, so a parent and its child can subtract
// each other's readings.
qint64 monotonic_ns()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The first paint of the main window after the application object exists is the window
// shown; the report waits until the whole paint pass (the children too) has finished.
class FirstPaint : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            QMetaObject::invokeMethod(this, &FirstPaint::report, Qt::QueuedConnection);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    static void report()
    {
        std::printf("shown_ns %lld\n", static_cast<long long>(monotonic_ns()));
        std::fflush(stdout);
        std::_Exit(0);
    }
    bool seen_ = false;
};

} // namespace

int startup_child_main(int argc, char **argv)
{
    // The program's main(), with a watch on the first paint.
    set_windows_app_id();
    QApplication app(argc, argv);
    QMainWindow *root = start_main_window(app);
    FirstPaint first_paint;
    root->installEventFilter(&first_paint);
    return QApplication::exec();
}

std::vector<double> run_startup(const char *self, int runs)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        // A home folder whose settings turn the welcome window off, as after the first run.
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral(".DuzirazOzuvAzirav")));
        QFile config(home.filePath(QStringLiteral(".DuzirazOzuvAzirav/config.json")));
        if (config.open(QIODevice::WriteOnly))
            config.write("{\n    \"show_welcome\": false\n}\n");
        config.close();

        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::SeparateChannels);
        const qint64 launched = monotonic_ns();
        child.start(QString::fromLocal8Bit(self), {QString::fromLatin1(STARTUP_CHILD_FLAG)});
        if (!child.waitForFinished(30000)) {
            child.kill();
            child.waitForFinished();
            continue;
        }
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("shown_ns "))
                times.push_back(double(line.mid(9).toLongLong() - launched) / 1e6);
        }
    }
    std::sort(times.begin(), times.end());
    return times;
}
