#pragma once

#include <QByteArray>
#include <QRegularExpression>
#include <QString>

#include <cstdint>
#include <random>

// Random lines of the kinds an instrument sends, and a running fingerprint of what the program
// should make of them, so that delivery is checked in content and order, not only in number.
class SoakLines
{
public:
    explicit SoakLines(std::uint64_t seed);

    // One line with its CR LF.
    QByteArray next();

    std::uint64_t lines() const { return lines_; }
    std::uint64_t bytes() const { return bytes_; }
    // Lines that reach the Debug Console (every line that is not blank once decoded and stripped).
    std::uint64_t console_lines() const { return console_lines_; }
    std::uint64_t measurements() const { return measurements_; }
    std::uint64_t console_fingerprint() const { return console_fingerprint_; }
    std::uint64_t measurement_fingerprint() const { return measurement_fingerprint_; }

private:
    QByteArray random_line();
    void expect(const QByteArray &packet);

    std::mt19937_64 random_;
    QRegularExpression weight_;
    QRegularExpression date_;
    QRegularExpression separator_;
    std::uint64_t lines_ = 0;
    std::uint64_t bytes_ = 0;
    std::uint64_t console_lines_ = 0;
    std::uint64_t measurements_ = 0;
    std::uint64_t console_fingerprint_ = 0;
    std::uint64_t measurement_fingerprint_ = 0;
};

// Order-sensitive fingerprint of a sequence of texts.
std::uint64_t fingerprint_step(std::uint64_t so_far, const QString &text);

// The encoding the soak asks the program to use.
inline constexpr const char *SOAK_ENCODING = "utf-8";
