// serial-logger-soak [--seconds N] [--rate LINES_PER_SECOND] [--seed N]
//
// Runs the real application on Qt's offscreen platform (unless another is chosen), connects it
// to a pseudo-terminal and floods that with random mixed lines for the given time. Afterwards it
// waits for the program to catch up and reports lines sent and received, resident memory, the
// longest event-loop stall and every warning. Exit status 0 only when everything sent arrived,
// in order and intact, and nothing was warned about.

#include "pseudo_terminal.h"
#include "soak_lines.h"

#include "gui/app/serial_data_logger_app.h"
#include "gui/widgets/choice_box.h"
#include "gui/widgets/prompts.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMainWindow>
#include <QTemporaryDir>
#include <QTextStream>
#include <QTimer>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

namespace {

struct Options
{
    int seconds = 60;
    int rate = 500; // about what 115200 baud carries with lines of 20 bytes
    std::uint64_t seed = 1;
};

// Everything worth reporting that Qt or the program said: Qt's warnings, console lines and boxes.
class Warnings
{
public:
    void add(const QString &text)
    {
        std::lock_guard lock(mutex_);
        texts_ << text;
        std::fprintf(stderr, "warning: %s\n", qPrintable(text));
    }
    QStringList texts() const
    {
        std::lock_guard lock(mutex_);
        return texts_;
    }

private:
    mutable std::mutex mutex_;
    QStringList texts_;
};

Warnings warnings;

std::atomic<int> platform_notes{0};

void capture_qt_message(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    // What the headless platform and a bare environment say about themselves is not ours: the
    // offscreen plugin cannot pass size hints on, and no session made a runtime folder.
    const QByteArray category(context.category ? context.category : "");
    if (message == u"This plugin does not support propagateSizeHints()" ||
        message.startsWith(u"QStandardPaths: XDG_RUNTIME_DIR not set")) {
        ++platform_notes;
        return;
    }
    warnings.add(QStringLiteral("Qt (%1): %2").arg(QString::fromLatin1(category), message));
}

// No box ever blocks the soak; each one is a warning, since a healthy run shows none.
class SoakPrompts final : public Prompts
{
public:
    void show_error(QWidget *, const QString &title, const QString &text) override
    {
        warnings.add(QStringLiteral("box %1: %2").arg(title, text));
    }
    void show_warning(QWidget *, const QString &title, const QString &text) override
    {
        warnings.add(QStringLiteral("box %1: %2").arg(title, text));
    }
    void show_info(QWidget *, const QString &title, const QString &text) override
    {
        warnings.add(QStringLiteral("box %1: %2").arg(title, text));
    }
    bool ask_ok_cancel(QWidget *, const QString &title, const QString &) override
    {
        warnings.add(QStringLiteral("question %1").arg(title));
        return false;
    }
    YesNoCancel ask_yes_no_cancel(QWidget *, const QString &title, const QString &) override
    {
        warnings.add(QStringLiteral("question %1").arg(title));
        return YesNoCancel::Cancel;
    }
    QString ask_save_file(QWidget *, const SaveDialogRequest &) override { return {}; }
    std::optional<QString> open_url(const QUrl &) override { return std::nullopt; }
    void set_clipboard_text(const QString &) override {}
    int exec_dialog(QDialog &) override { return 0; }
};

std::optional<Options> parse_options(const QStringList &args)
{
    Options o;
    for (qsizetype i = 1; i < args.size(); ++i) {
        bool ok = i + 1 < args.size();
        const qlonglong value = ok ? args[i + 1].toLongLong(&ok) : 0;
        if (!ok || value < 0)
            return std::nullopt;
        if (args[i] == u"--seconds")
            o.seconds = int(value);
        else if (args[i] == u"--rate")
            o.rate = int(value);
        else if (args[i] == u"--seed")
            o.seed = std::uint64_t(value);
        else
            return std::nullopt;
        ++i;
    }
    return o;
}

long resident_kib()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

// The instrument: lines at the chosen rate (0: as fast as the terminal takes them) until told
// to stop.
class Flood
{
public:
    Flood(PtyPair &pty, const Options &options)
        : pty_(pty), lines_(options.seed), rate_(options.rate)
    {}

    void start()
    {
        thread_ = std::thread([this] { run(); });
    }
    void stop() { stop_ = true; }
    bool finished() const { return finished_; }
    void join()
    {
        if (thread_.joinable())
            thread_.join();
    }
    std::uint64_t sent() const { return sent_; }
    // Valid once finished.
    const SoakLines &lines() const { return lines_; }
    bool write_failed() const { return write_failed_; }

private:
    void run()
    {
        using clock = std::chrono::steady_clock;
        const auto begin = clock::now();
        while (!stop_) {
            // Catch up with the schedule in slices of 10 ms, so the rate holds on average.
            const double elapsed = std::chrono::duration<double>(clock::now() - begin).count();
            const std::uint64_t due = rate_ == 0 ? sent_ + 64 : std::uint64_t(elapsed * rate_) + 1;
            QByteArray batch;
            while (lines_.lines() < due)
                batch += lines_.next();
            if (!batch.isEmpty() && !pty_.send(batch)) {
                write_failed_ = true;
                break;
            }
            sent_ = lines_.lines();
            if (rate_ != 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        finished_ = true;
    }

    PtyPair &pty_;
    SoakLines lines_;
    int rate_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> finished_{false};
    std::atomic<bool> write_failed_{false};
    std::atomic<std::uint64_t> sent_{0};
};

// What the program made of the lines so far, read from its caches as the user would save them.
struct Received
{
    std::uint64_t console_lines = 0;
    std::uint64_t measurements = 0;
    std::uint64_t console_fingerprint = 0;
    std::uint64_t measurement_fingerprint = 0;

    void catch_up(const SerialDataLoggerApp &app)
    {
        static const QString marker = QStringLiteral("] RAW \u2192 ");
        while (console_lines < std::uint64_t(app.debug_log_cache().size())) {
            const QString entry = app.debug_log_cache()[qsizetype(console_lines)];
            const qsizetype at = entry.indexOf(marker) + marker.size();
            console_fingerprint =
                fingerprint_step(console_fingerprint, entry.sliced(at).chopped(1));
            ++console_lines;
        }
        while (measurements < app.data_cache().size()) {
            const MeasurementRecord r = app.data_cache()[measurements];
            measurement_fingerprint =
                fingerprint_step(measurement_fingerprint, r.value + QChar(0x1F) + r.unit);
            ++measurements;
        }
    }
};

// The longest time the event loop went without running a 5 ms timer, beyond those 5 ms.
class StallMeter : public QObject
{
public:
    StallMeter()
    {
        timer_.setTimerType(Qt::PreciseTimer);
        timer_.setInterval(5);
        connect(&timer_, &QTimer::timeout, this, [this] {
            const qint64 gap = clock_.restart();
            longest_ms_ = std::max(longest_ms_, gap - 5);
        });
        clock_.start();
        timer_.start();
    }
    qint64 longest_ms() const { return longest_ms_; }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    qint64 longest_ms_ = 0;
};

QByteArray soak_config(const QString &port)
{
    return QStringLiteral("{\n    \"port\": \"%1\",\n    \"encoding\": \"%2\",\n"
                          "    \"show_welcome\": false\n}")
        .arg(port, QString::fromLatin1(SOAK_ENCODING))
        .toUtf8();
}

int report(const Options &o, const Flood &flood, const Received &got, long rss_start, long rss_end,
           qint64 stall_ms, double seconds)
{
    const SoakLines &sent = flood.lines();
    const bool lines_ok = got.console_lines == sent.console_lines() &&
                          got.console_fingerprint == sent.console_fingerprint();
    const bool records_ok = got.measurements == sent.measurements() &&
                            got.measurement_fingerprint == sent.measurement_fingerprint();
    const double per_line =
        sent.lines() > 0 ? double(rss_end - rss_start) * 1024.0 / double(sent.lines()) : 0.0;
    QTextStream out(stdout);
    out << "soak: " << o.seconds << " s at " << (o.rate ? QString::number(o.rate) : "full")
        << " lines/s, seed " << o.seed << ", " << seconds << " s in all\n"
        << "lines sent:          " << sent.lines() << " (" << sent.bytes() << " bytes)\n"
        << "console lines:       sent " << sent.console_lines() << ", received "
        << got.console_lines << (lines_ok ? " (equal, same content and order)" : " (DIFFER)")
        << "\n"
        << "measurements:        sent " << sent.measurements() << ", received " << got.measurements
        << (records_ok ? " (equal, same content and order)" : " (DIFFER)") << "\n"
        << "blank lines:         " << sent.lines() - sent.console_lines()
        << " (never shown, by design)\n"
        << "resident memory:     " << rss_start << " KiB at start, " << rss_end << " KiB at end, "
        << per_line << " bytes per line\n"
        << "longest stall:       " << stall_ms << " ms\n";
    const QStringList said = warnings.texts();
    out << "warnings:            " << said.size() << " (and " << platform_notes
        << " notes of the headless platform, not counted)\n";
    for (const QString &w : said)
        out << "  " << w << "\n";
    out.flush();
    return lines_ok && records_ok && said.isEmpty() && !flood.write_failed() ? 0 : 1;
}

} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(capture_qt_message);
    QApplication qt(argc, argv);
    const std::optional<Options> options = parse_options(QCoreApplication::arguments());
    if (!options) {
        std::fprintf(stderr, "usage: serial-logger-soak [--seconds N] [--rate LINES_PER_SECOND] "
                             "[--seed N]\n");
        return 2;
    }

    PtyPair pty;
    QTemporaryDir home;
    if (!pty.ok() || !home.isValid()) {
        std::fprintf(stderr, "no pseudo-terminal or temporary folder\n");
        return 2;
    }
    // The program keeps its settings under the home folder; the soak's stay in a folder of its own.
    qputenv("HOME", home.path().toUtf8());
    QDir().mkpath(home.path() + QStringLiteral("/.DuzirazOzuvAzirav"));
    QFile config(home.path() + QStringLiteral("/.DuzirazOzuvAzirav/config.json"));
    if (!config.open(QIODevice::WriteOnly) || config.write(soak_config(pty.slave_path())) < 0)
        return 2;
    config.close();

    QMainWindow root;
    root.resize(1000, 700);
    Services services;
    services.prompts = std::make_shared<SoakPrompts>();
    services.ports = std::make_shared<SinglePortProvider>(pty.slave_path());
    services.print = [](const QString &line) { warnings.add(QStringLiteral("console: ") + line); };
    auto *app = new SerialDataLoggerApp(&root, services);
    root.show();

    QElapsedTimer wall;
    wall.start();
    Flood flood(pty, *options);
    Received got;
    long rss_start = 0;
    long rss_end = 0;
    StallMeter stalls;
    int status = 1;

    // After the first port scan, press Connect as the user would.
    QTimer::singleShot(300, app, [&] {
        app->ui().com_port_combo->show_text(pty.slave_path());
        app->connect_serial();
        if (!app->is_running()) {
            warnings.add(QStringLiteral("could not connect"));
            QCoreApplication::exit(1);
            return;
        }
        rss_start = resident_kib();
        flood.start();
        QTimer::singleShot(std::chrono::seconds(options->seconds), app, [&] { flood.stop(); });
    });

    // Once a minute a line of progress; at the end, wait for the program to catch up.
    QTimer watch;
    QElapsedTimer since_progress;
    QElapsedTimer draining;
    since_progress.start();
    QObject::connect(&watch, &QTimer::timeout, app, [&] {
        got.catch_up(*app);
        if (since_progress.elapsed() >= 60000) {
            since_progress.restart();
            std::fprintf(stderr, "%lld s: sent %llu, console %llu, records %llu, rss %ld KiB\n",
                         wall.elapsed() / 1000, (unsigned long long)flood.sent(),
                         (unsigned long long)got.console_lines,
                         (unsigned long long)got.measurements, resident_kib());
        }
        if (!flood.finished())
            return;
        if (!draining.isValid())
            draining.start();
        const SoakLines &sent = flood.lines();
        const bool caught_up =
            got.console_lines >= sent.console_lines() && got.measurements >= sent.measurements();
        if (caught_up || draining.elapsed() > 30000) {
            watch.stop();
            rss_end = resident_kib();
            flood.join();
            app->disconnect_serial();
            status = report(*options, flood, got, rss_start, rss_end, stalls.longest_ms(),
                            double(wall.elapsed()) / 1000.0);
            QCoreApplication::exit(status);
        }
    });
    watch.start(100);

    QApplication::exec();
    flood.stop();
    flood.join();
    return status; // the main window takes the application object with it
}
