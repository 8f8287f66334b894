#pragma once

#include <QString>

#include <optional>
#include <span>
#include <vector>

// One language subset of the font catalogue as the font picker offers it.
struct SubsetDef {
    const char* key;        // as the catalogue writes it ("latin", "devanagari", ...)
    const char* label;      // what the user sees
    const char* sampleText; // a sentence in the subset's script (UTF-8)
    bool useMenuPreview;    // previews may use the catalogue's small menu file
};

// The 24 subsets in display order; the first is the picker's fallback.
std::span<const SubsetDef> fontSubsets();
// The subset of a preferred language name ("Hindi" -> "devanagari"); "latin" when the
// trimmed, lower-cased name is absent or unknown.
QString subsetForLanguage(const std::optional<QString>& language);
// The rows whose label or key (lower case) contains the trimmed, lower-cased query.
std::vector<const SubsetDef*> matchingSubsets(const QString& query);
