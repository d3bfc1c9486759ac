// Finding the port a lost USB adapter came back under.
#include "core/serial/returned_port.h"

#include <QTest>

using OptionalName = std::optional<QString>;
// Qt Test carries column values in QVariant, so a type used as a column here is declared as a
// metatype first.
Q_DECLARE_METATYPE(PortIdentity)
Q_DECLARE_METATYPE(QList<PortIdentity>)
Q_DECLARE_METATYPE(OptionalName)

namespace {

// Vendor and product ids left out stay unset, which is not the same as an id of 0.
PortIdentity port(const char *device, const char *serial, std::optional<quint16> vendor = {},
                  std::optional<quint16> product = {})
{
    return {QString::fromLatin1(device), QString::fromLatin1(serial), vendor, product};
}

} // namespace

class TestReturnedPort : public QObject
{
    Q_OBJECT
private slots:
    void finds_the_one_matching_port_data()
    {
        QTest::addColumn<PortIdentity>("lost");
        QTest::addColumn<QList<PortIdentity>>("listed");
        QTest::addColumn<OptionalName>("found");

        // Both lost ports were /dev/ttyUSB0, a name no row lists, so a match can come only from
        // the serial number or the ids.
        const PortIdentity ftdi = port("/dev/ttyUSB0", "A10K3XQ", 0x0403, 0x6001);
        const PortIdentity ch340 = port("/dev/ttyUSB0", "", 0x1a86, 0x7523);
        QTest::newRow("same serial number under another name")
            << ftdi
            << QList<PortIdentity>{port("/dev/ttyS0", ""),
                                   port("/dev/ttyUSB1", "A10K3XQ", 0x0403, 0x6001)}
            << OptionalName("/dev/ttyUSB1");
        // The ids are equal here, but a lost adapter with a serial number is not matched by ids
        // alone.
        QTest::newRow("another adapter of the same make is not it")
            << ftdi << QList<PortIdentity>{port("/dev/ttyUSB1", "B77Q2", 0x0403, 0x6001)}
            << OptionalName();
        QTest::newRow("two ports with the serial number: neither")
            << ftdi
            << QList<PortIdentity>{port("/dev/ttyUSB1", "A10K3XQ", 0x0403, 0x6001),
                                   port("/dev/ttyUSB2", "A10K3XQ", 0x0403, 0x6001)}
            << OptionalName();
        // Both listed ports have an empty serial number like the lost one. If empty counted as
        // equal, two would match and the result would be none.
        QTest::newRow("no serial number: vendor and product ids")
            << ch340
            << QList<PortIdentity>{port("/dev/ttyUSB3", "", 0x1a86, 0x7523),
                                   port("/dev/ttyUSB4", "", 0x0403, 0x6001)}
            << OptionalName("/dev/ttyUSB3");
        QTest::newRow("vendor matches, product does not")
            << ch340 << QList<PortIdentity>{port("/dev/ttyUSB3", "", 0x1a86, 0x5523)}
            << OptionalName();
        QTest::newRow("two of the same make: neither")
            << ch340
            << QList<PortIdentity>{port("/dev/ttyUSB3", "", 0x1a86, 0x7523),
                                   port("/dev/ttyUSB4", "", 0x1a86, 0x7523)}
            << OptionalName();
        // Unset optionals compare equal in C++, so a bare comparison of ids would wrongly find
        // /dev/ttyS1.
        QTest::newRow("nothing known of the lost adapter")
            << port("/dev/ttyS0", "") << QList<PortIdentity>{port("/dev/ttyS1", "")}
            << OptionalName();
        QTest::newRow("nothing listed") << ftdi << QList<PortIdentity>{} << OptionalName();
    }
    void finds_the_one_matching_port()
    {
        QFETCH(PortIdentity, lost);
        QFETCH(QList<PortIdentity>, listed);
        // QTEST fetches the expected value from the "found" column itself, so that column has no
        // QFETCH.
        QTEST(find_returned_port(lost, listed), "found");
    }
};

QTEST_APPLESS_MAIN(TestReturnedPort)
#include "test_returned_port.moc"
