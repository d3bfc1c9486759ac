/*
 * Writes a one-screen JSON description to a temporary file and points Qt's offscreen platform at
 * it through environment variables, which take effect only if set before the application object is
 * constructed.
 */
#include "support/offscreen_screen.h"

#include <QByteArray>
#include <QTemporaryFile>

#include <memory>

bool use_offscreen_screen(int width, int height, double scale_factor)
{
    // The platform reads the file when the application starts; it goes when the test ends.
    static std::unique_ptr<QTemporaryFile> config;
    config = std::make_unique<QTemporaryFile>();
    if (!config->open())
        return false;
    config->write(QByteArray(R"({"screens": [{"name": "test", "x": 0, "y": 0, "width": )") +
                  QByteArray::number(width) + R"(, "height": )" + QByteArray::number(height) +
                  R"(, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
    // The platform opens the file by name, so the text must have left this object's write buffer
    // by then.
    config->flush();
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + config->fileName().toLocal8Bit());
    qputenv("QT_SCALE_FACTOR", QByteArray::number(scale_factor));
    return true;
}
