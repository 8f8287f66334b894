#pragma once

#include <QString>

#include <span>

// One state or union territory of India: English name and two-digit code.
struct IndianState {
    const char* name;
    const char* code;
    QString nameText() const { return QString::fromUtf8(name); }
    QString codeText() const { return QString::fromUtf8(code); }
};

inline constexpr int kIndianStateCount = 38;
// In code order, "01" to "38".
extern const IndianState kIndianStates[kIndianStateCount];

// The same rows by lower-cased name; built on first use and shared.
std::span<const IndianState* const> indianStatesAlphabetical();

// Exact code (not trimmed: "7" is not "07"); null for an empty or unknown code.
const IndianState* stateByCode(const QString& code);
// Name compared lower-cased and not trimmed; null for an empty or unknown name.
const IndianState* stateByName(const QString& name);
