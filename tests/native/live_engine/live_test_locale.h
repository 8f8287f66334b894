#pragma once

#include <string>

// A decimal-comma locale for the tests of locale-free numbers: de_DE.UTF-8 generated with
// localedef (once per build folder) and switched on for LC_NUMERIC while the guard lives.
class ScopedGermanNumbers {
public:
    ScopedGermanNumbers();
    ~ScopedGermanNumbers();
    ScopedGermanNumbers(const ScopedGermanNumbers&) = delete;
    ScopedGermanNumbers& operator=(const ScopedGermanNumbers&) = delete;

    // Empty when the locale is in force, else why it is not.
    const std::string& error() const { return error_; }

private:
    std::string error_;
    std::string previous_ = "C";
};
