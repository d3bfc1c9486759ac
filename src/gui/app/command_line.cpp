/*
 * Answers help and version requests and reports bad options, without opening a window or ending
 * the process itself. answer_command_line() turns the arguments into a text with an exit code, or
 * into nothing when the program should start; print_answer() writes that text and hands the code
 * back for main() to return.
 */
#include "gui/app/command_line.h"

#include <QCommandLineParser>

#include <cstdio>

namespace {

const QString program_name = QStringLiteral("serial-data-logger");

} // namespace

std::optional<CommandLineAnswer> answer_command_line(const QStringList &arguments,
                                                     const QString &version)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Logs the readings of an RS-232 instrument (scale, balance, meter): raw "
                       "lines with time stamps, recognised measurements, CSV/TXT/log export."));
    // Own options rather than addHelpOption(): its --help-all lists Qt's options, which only
    // process() can print, and process() exits with 1 where a bad option should give 2.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  QStringLiteral("Displays this help and exits."));
    const QCommandLineOption show_version({QStringLiteral("v"), QStringLiteral("version")},
                                          QStringLiteral("Displays the version and exits."));
    parser.addOption(help);
    parser.addOption(show_version);
    // Qt's own options are single-dash words (-platform, -style); an unknown one is named whole.
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);

    // Errors are tested first: "--help --bogus" gives the error and exit code 2, not the help.
    if (!parser.parse(arguments))
        return CommandLineAnswer{2,
                                 QStringLiteral("%1: %2\nTry '%1 --help' for more information.\n")
                                     .arg(program_name, parser.errorText())};
    if (parser.isSet(help))
        return CommandLineAnswer{0, parser.helpText()};
    if (parser.isSet(show_version))
        return CommandLineAnswer{0, QStringLiteral("%1 %2\n").arg(program_name, version)};
    return std::nullopt;
}

bool asks_only_for_information(int argc, char *argv[], const QString &version)
{
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const auto answer = answer_command_line(arguments, version);
    // A bad option counts as false here, since Qt's own options are still among the arguments and
    // would look unknown.
    return answer && answer->exit_code == 0;
}

int print_answer(const CommandLineAnswer &answer)
{
    std::fputs(answer.text.toLocal8Bit().constData(), answer.exit_code == 0 ? stdout : stderr);
    return answer.exit_code;
}
