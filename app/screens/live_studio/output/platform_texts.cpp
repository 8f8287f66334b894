/*
 * Looks texts up by walking a short vector of pairs, which keeps the order of first setting that a
 * map would lose.
 */
#include "app/screens/live_studio/output/platform_texts.h"

#include <algorithm>

// An unknown id and a stored empty text both give an empty string; contains tells them apart.
QString PlatformTexts::value(const QString& platform) const
{
    for (const auto& [id, text] : entries_)
        if (id == platform)
            return text;
    return {};
}

bool PlatformTexts::contains(const QString& platform) const
{
    return std::any_of(entries_.begin(), entries_.end(), [&](const auto& e) { return e.first == platform; });
}

void PlatformTexts::set(const QString& platform, const QString& text)
{
    for (auto& entry : entries_)
        if (entry.first == platform) {
            // Overwriting keeps the id's place, while removing it and setting it again moves it to
            // the end.
            entry.second = text;
            return;
        }
    entries_.emplace_back(platform, text);
}

void PlatformTexts::remove(const QString& platform)
{
    std::erase_if(entries_, [&](const auto& e) { return e.first == platform; });
}

std::vector<QString> PlatformTexts::ids() const
{
    std::vector<QString> out;
    out.reserve(entries_.size());
    for (const auto& entry : entries_)
        out.push_back(entry.first);
    return out;
}
