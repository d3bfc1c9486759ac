// The child of the journal kill test: reads numbered lines from a pseudo-terminal, frames them
// and hands them to the journal writer every 100 ms as the GUI's pump does. After each hand-over
// it reports "<lines handed over> <monotonic ms>" on standard output, so the test knows what
// the journal had been given before it kills this process.
//   journal_kill_child <journal folder> <device>

#include "core/journal/journal_writer.h"
#include "core/serial/line_framer.h"

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <thread>
#include <unistd.h>

namespace {

qint64 monotonic_ms()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 3)
        return 2;
    JournalWriter writer;
    if (const std::optional<QString> error = writer.open(QString::fromLocal8Bit(argv[1]))) {
        std::printf("error %s\n", qPrintable(*error));
        return 1;
    }
    const int fd = ::open(argv[2], O_RDONLY | O_NOCTTY);
    if (fd < 0)
        return 1;
    writer.begin_session({QDateTime::currentDateTime(), QString::fromLocal8Bit(argv[2]),
                          QStringLiteral("kill test"), false});

    // The reader thread frames; the pump takes the framed packets in one move.
    std::mutex mutex;
    QList<QByteArray> packets;
    std::thread reader([&] {
        LineFramer framer;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n <= 0)
                return;
            QList<QByteArray> framed = framer.feed(QByteArrayView(buffer, n));
            const std::lock_guard lock(mutex);
            packets.append(std::move(framed));
        }
    });
    reader.detach();

    qint64 handed = 0;
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] {
        QList<QByteArray> taken;
        {
            const std::lock_guard lock(mutex);
            taken.swap(packets);
        }
        if (taken.isEmpty())
            return;
        JournalBatch batch;
        for (const QByteArray &packet : taken) {
            const QString text = QString::fromLatin1(packet);
            batch.add_console(text + QLatin1Char('\n'));
            batch.add_measurement(QStringLiteral("10:30:00.123"), text.mid(1), QStringLiteral("g"));
        }
        writer.append(std::move(batch));
        handed += taken.size();
        std::printf("%lld %lld\n", handed, monotonic_ms());
        std::fflush(stdout);
    });
    pump.start(100);
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
