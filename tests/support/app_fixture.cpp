/*
 * Brings up the application for one test and takes it down again. The constructor points HOME at
 * the chosen folder, puts a settings file there when one is wanted, and hands scripted services to
 * a new application on a new main window. The destructor disconnects a running session, deletes
 * the window and then puts HOME back.
 */
#include "support/app_fixture.h"

#include "support/pty_ports.h"

#include <QDir>
#include <QFile>

AppFixture::AppFixture() : AppFixture(Options{}) {}

AppFixture::AppFixture(const Options &options)
{
    // Replaced before Services copies the pointer, so the test and the application share one
    // object.
    if (options.prompts)
        prompts = options.prompts;
    if (options.now)
        now = *options.now;

    home_path_ = options.home.isEmpty() ? home_.path() : options.home;
    old_home_ = qgetenv("HOME");
    qputenv("HOME", home_path_.toUtf8());
    if (!options.config_json.isEmpty() || !options.show_welcome) {
        QDir().mkpath(settings_dir());
        QFile file(settings_dir() + QStringLiteral("/config.json"));
        if (file.open(QIODevice::WriteOnly)) {
            file.write(options.config_json.isEmpty()
                           ? QByteArray("{\n    \"show_welcome\": false\n}")
                           : options.config_json);
        }
    }
    root_ = new QMainWindow;
    root_->resize(1000, 700);
    Services services;
    services.prompts = prompts;
    // Reads now at each call, so a test that changes it moves the program's clock.
    services.clock = [this] { return now; };
    services.print = [this](const QString &line) { printed << line; };
    services.passwords = passwords;
    services.cache_window = options.cache_window;
    // Never the machine's real ports: a test sees only the ports it sets up.
    services.ports = options.ports ? options.ports : std::make_shared<TestPortProvider>();
    app_ = new SerialDataLoggerApp(root_, services);
}

AppFixture::~AppFixture()
{
    if (app_ && app_->is_running())
        app_->disconnect_serial();
    delete root_.data();
    qputenv("HOME", old_home_);
}
