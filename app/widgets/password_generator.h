#pragma once

#include <QString>

// Passwords the reset dialogs offer: ten characters from an alphabet without the
// look-alikes I, O, l, o, 0 and 1, drawn from the system's secure random source.
class PasswordGenerator {
public:
    static constexpr int kLength = 10;
    static const QString& alphabet(); // 56 characters
    // Throws std::runtime_error when the random source fails.
    static QString generate();
};
