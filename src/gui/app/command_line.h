#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// What the command line asks of the program before it opens its window: the usage, the version,
// or an error about an option it does not know.
struct CommandLineAnswer
{
    int exit_code = 0; // 0 for the usage and the version, 2 for a bad option
    QString text;      // for standard output when exit_code is 0, else for standard error
};

// The answer to the given arguments (program name first), or nothing when the program should
// simply start. Arguments that are not options are left alone, as they always were.
std::optional<CommandLineAnswer> answer_command_line(const QStringList &arguments,
                                                     const QString &version);

// True when the command line (as main() gets it) is a plain request for the usage or the
// version, which can be answered before the window system starts.
bool asks_only_for_information(int argc, char *argv[], const QString &version);

// Prints the answer's text where it belongs and gives back the exit code.
int print_answer(const CommandLineAnswer &answer);
