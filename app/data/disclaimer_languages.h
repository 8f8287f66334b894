#pragma once

#include <array>

// The terms of use in the seven languages the disclaimer offers (UTF-8 texts), in the
// order of its language row.
struct DisclaimerLanguage {
    const char* code; // not shown
    const char* name; // in its own script
    const char* title;
    const char* firstParagraph;
    const char* secondParagraph;
    const char* leadLine;
    std::array<const char*, 4> items;
    const char* thirdParagraph;
    const char* agreementLine;
    const char* button;
};

extern const std::array<DisclaimerLanguage, 7> kDisclaimerLanguages;
