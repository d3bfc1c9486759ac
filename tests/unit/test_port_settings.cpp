/*
 * Checks how port_settings_from_texts() turns the texts of a form into typed port settings, or
 * into an error message for the user. The result carries either settings or an error, and the two
 * table-driven tests cover one outcome each. Baud rate, data bits and stop bits are refused when
 * they make no sense, whereas an unknown parity quietly becomes Parity::None.
 */
#include "core/serial/port_settings.h"

#include <QTest>

// Registers the enums with QMetaType, through which QTest stores the values of the want_parity and
// want_stop columns.
Q_DECLARE_METATYPE(Parity)
Q_DECLARE_METATYPE(StopBits)

class TestPortSettings : public QObject
{
    Q_OBJECT
private slots:
    // Values are streamed in the order the columns are declared, four input texts first and then
    // the four expected results. QTest turns a plain string literal into a QString.
    void converts_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("data_bits");
        QTest::addColumn<QString>("parity");
        QTest::addColumn<QString>("stop_bits");
        QTest::addColumn<int>("want_baud");
        QTest::addColumn<int>("want_bits");
        QTest::addColumn<Parity>("want_parity");
        QTest::addColumn<StopBits>("want_stop");

        QTest::newRow("defaults") << "9600"
                                  << "8"
                                  << "None"
                                  << "1" << 9600 << 8 << Parity::None << StopBits::One;
        // Blanks and tabs around the baud rate are dropped before it is converted, so " \t9600 "
        // gives 9600.
        QTest::newRow("blanks around the baud")
            << " \t9600 "
            << "7"
            << "Even"
            << "2" << 9600 << 7 << Parity::Even << StopBits::Two;
        // Any rate in range is accepted, not just the customary ones, and 1.5 is why the stop bits
        // are not read as a whole number.
        QTest::newRow("rate not in the list")
            << "250000"
            << "5"
            << "Odd"
            << "1.5" << 250000 << 5 << Parity::Odd << StopBits::OneAndHalf;
        QTest::newRow("mark") << "1200"
                              << "6"
                              << "Mark"
                              << "1" << 1200 << 6 << Parity::Mark << StopBits::One;
        QTest::newRow("space") << "1200"
                               << "8"
                               << "Space"
                               << "1" << 1200 << 8 << Parity::Space << StopBits::One;
        QTest::newRow("lower-case even means no parity")
            << "9600"
            << "8"
            << "even"
            << "1" << 9600 << 8 << Parity::None << StopBits::One;
        // The parity must match exactly: the trailing blank in "Odd " is not trimmed, unlike
        // blanks around the baud rate.
        QTest::newRow("unknown parity means no parity")
            << "9600"
            << "8"
            << "Odd "
            << "1" << 9600 << 8 << Parity::None << StopBits::One;
    }

    void converts()
    {
        QFETCH(QString, baud);
        QFETCH(QString, data_bits);
        QFETCH(QString, parity);
        QFETCH(QString, stop_bits);
        const PortSettingsResult r = port_settings_from_texts(
            {QStringLiteral("/dev/x"), baud, data_bits, parity, stop_bits});
        // Must come before the settings are used: it leaves the test when there are none, and
        // prints the error that explains why.
        QVERIFY2(r.settings.has_value(), qPrintable(r.error));
        QCOMPARE(r.settings->device, QStringLiteral("/dev/x"));
        // QTEST compares with the column's own type, so the rate is converted to the int that
        // want_baud holds.
        QTEST(int(r.settings->baud_rate), "want_baud");
        QTEST(r.settings->data_bits, "want_bits");
        QTEST(r.settings->parity, "want_parity");
        QTEST(r.settings->stop_bits, "want_stop");
    }

    // Parity has no column here because no parity text leads to a refusal in these tests;
    // refuses() passes "None" throughout.
    void refuses_data()
    {
        QTest::addColumn<QString>("baud");
        QTest::addColumn<QString>("data_bits");
        QTest::addColumn<QString>("stop_bits");
        QTest::addColumn<QString>("error");

        QTest::newRow("baud with a decimal point")
            << "96.5"
            << "8"
            << "1"
            << R"(the baud rate "96.5" is not a whole number)";
        QTest::newRow("baud with letters") << "abc"
                                           << "8"
                                           << "1"
                                           << R"(the baud rate "abc" is not a whole number)";
        QTest::newRow("empty baud") << ""
                                    << "8"
                                    << "1"
                                    << "the baud rate is empty";
        // Blanks alone count as empty, so trimming has to happen before the test for an empty
        // text.
        QTest::newRow("blank baud") << "  "
                                    << "8"
                                    << "1"
                                    << "the baud rate is empty";
        QTest::newRow("zero baud") << "0"
                                   << "8"
                                   << "1"
                                   << R"(the baud rate "0" is out of range)";
        // A minus sign still makes a whole number, so the complaint is about the range and not the
        // form.
        QTest::newRow("negative baud") << "-9600"
                                       << "8"
                                       << "1"
                                       << R"(the baud rate "-9600" is out of range)";
        // The number does not fit in 64 bits. Overflow must be told apart from text that is no
        // number, since a plain failed conversion would give the wrong message.
        QTest::newRow("huge baud") << "99999999999999999999999"
                                   << "8"
                                   << "1"
                                   << R"(the baud rate "99999999999999999999999" is out of range)";
        // With three bad fields only the first is reported, which fixes the order of the checks.
        QTest::newRow("baud checked before data bits")
            << "x"
            << "x"
            << "x"
            << R"(the baud rate "x" is not a whole number)";
        QTest::newRow("data bits not a number")
            << "9600"
            << "eight"
            << "1"
            << R"(the data bits "eight" are not a whole number)";
        QTest::newRow("nine data bits")
            << "9600"
            << "9"
            << "1"
            << "9 data bits are not possible: the port takes 5, 6, 7 or 8";
        // The wording differs from the baud rate's "whole number" because 1.5 is a valid answer
        // here.
        QTest::newRow("stop bits not a number") << "9600"
                                                << "8"
                                                << "one"
                                                << R"(the stop bits "one" are not a number)";
        QTest::newRow("three stop bits")
            << "9600"
            << "8"
            << "3"
            << "3 stop bits are not possible: the port takes 1, 1.5 or 2";
    }

    void refuses()
    {
        QFETCH(QString, baud);
        QFETCH(QString, data_bits);
        QFETCH(QString, stop_bits);
        const PortSettingsResult r = port_settings_from_texts(
            {QStringLiteral("/dev/x"), baud, data_bits, QStringLiteral("None"), stop_bits});
        QVERIFY(!r.settings.has_value());
        // The full message is compared, so a change of wording in the converter has to be made in
        // the rows as well.
        QTEST(r.error, "error");
    }
};

QTEST_GUILESS_MAIN(TestPortSettings)
#include "test_port_settings.moc"
