/*
 * Checks how command line options are answered before the program starts: with a text and an exit
 * code, or with no answer, which lets the start go on. answer_command_line() gets the whole
 * argument list and decides the answer, while asks_only_for_information() gets a raw argc and argv
 * and says whether that may happen early.
 */
#include "gui/app/command_line.h"

#include <QTest>

class TestCommandLine : public QObject
{
    Q_OBJECT
private slots:
    void answers_data()
    {
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<bool>("answered");
        QTest::addColumn<int>("exit_code");
        QTest::addColumn<QString>("text_contains");
        // Rows with answered set to false leave exit code and text unchecked, because answers()
        // returns before comparing them.
        QTest::newRow("no options start the program") << QStringList() << false << 0 << "";
        QTest::newRow("a plain argument is left alone, as always")
            << QStringList{"readings.csv"} << false << 0 << "";
        QTest::newRow("--version")
            << QStringList{"--version"} << true << 0 << "serial-data-logger 9.8\n";
        QTest::newRow("-v") << QStringList{"-v"} << true << 0 << "serial-data-logger 9.8\n";
        QTest::newRow("--help") << QStringList{"--help"} << true << 0 << "-v, --version";
        QTest::newRow("-h") << QStringList{"-h"} << true << 0 << "-h, --help";
        // The order on the command line does not matter: help is given although --version comes
        // first.
        QTest::newRow("help wins over version")
            << QStringList{"--version", "--help"} << true << 0 << "Usage:";
        QTest::newRow("unknown long option")
            << QStringList{"--verbose"} << true << 2
            << "serial-data-logger: Unknown option 'verbose'.\n"
               "Try 'serial-data-logger --help' for more information.\n";
        // An unknown option turns the whole line into an error with exit code 2, even beside a
        // valid --version.
        QTest::newRow("unknown option next to a known one")
            << QStringList{"--version", "-x"} << true << 2 << "Unknown option 'x'";
        QTest::newRow("a value given to a flag")
            << QStringList{"--version=2"} << true << 2 << "version";
        // Before QApplication has taken its own options, they are unknown here; main() then
        // leaves them to Qt and asks again.
        QTest::newRow("Qt option not yet taken by Qt")
            << QStringList{"-platform", "offscreen"} << true << 2 << "platform";
    }

    void answers()
    {
        QFETCH(QStringList, options);
        QFETCH(bool, answered);
        QFETCH(int, exit_code);
        QFETCH(QString, text_contains);
        const auto answer =
            answer_command_line(QStringList{"serial-data-logger"} + options, QStringLiteral("9.8"));
        QCOMPARE(answer.has_value(), answered);
        if (!answer)
            return;
        QCOMPARE(answer->exit_code, exit_code);
        QVERIFY2(answer->text.contains(text_contains), qPrintable(answer->text));
    }

    // main() answers a plain --help or --version before any window system exists.
    void only_information_is_answered_early_data()
    {
        QTest::addColumn<QList<QByteArray>>("arguments");
        QTest::addColumn<bool>("early");
        QTest::newRow("version") << QList<QByteArray>{"serial-data-logger", "--version"} << true;
        QTest::newRow("help") << QList<QByteArray>{"serial-data-logger", "-h"} << true;
        // With nothing asked there is nothing to answer early, so the normal start must follow.
        QTest::newRow("nothing") << QList<QByteArray>{"serial-data-logger"} << false;
        QTest::newRow("unknown option waits for Qt's own")
            << QList<QByteArray>{"serial-data-logger", "-style", "fusion", "--version"} << false;
    }

    void only_information_is_answered_early()
    {
        QFETCH(QList<QByteArray>, arguments);
        QFETCH(bool, early);
        std::vector<char *> argv;
        // The loop takes references because argv points into the byte arrays themselves. They must
        // stay alive and unchanged until the call below returns; data() also ends each argument
        // with a NUL, as C strings need.
        for (QByteArray &argument : arguments)
            argv.push_back(argument.data());
        QCOMPARE(asks_only_for_information(int(argv.size()), argv.data(), QStringLiteral("1.0")),
                 early);
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "test_command_line.moc"
