/*
 * Turns the provider, usage counts and catalogue answers into the texts, lists and colours the
 * cloud voice page shows. The functions work only on their arguments and fixed tables and keep no
 * state, so they can be called in any order. The screen gathers the inputs; for example, its
 * sortedVoices() passes the catalogue's list through sampledVoices().
 */
#include "app/screens/cloud_tts/cloud_tts_rules.h"

#include "app/services/cloud_tts_service.h"

#include <algorithm>
#include <cmath>

CloudTtsRules::LimitInfo CloudTtsRules::limitInfo(CloudTtsProvider provider, const std::optional<TtsRateInfo>& rate,
                                                  int minuteUsed, int minuteCap, int dayUsed, int dayCap)
{
    LimitInfo info;
    // A cap below 1 never counts as full, so 0 used of 0 raises no warning.
    const bool dayFull = dayCap >= 1 && dayUsed >= dayCap;
    if (provider == CloudTtsProvider::groq && rate && rate->remainingRequests) {
        info.line = QStringLiteral("Requests left today: %1").arg(*rate->remainingRequests);
        if (rate->resetRequests)
            info.line += QStringLiteral(" · resets in ") + *rate->resetRequests;
    } else {
        // More use than the cap shows as 0 left: 12 used of 10 gives -2, clamped to 0. The inner
        // max keeps the upper bound from falling below 0 for a negative cap, which std::clamp does
        // not allow.
        const int dayLeft = std::clamp(dayCap - dayUsed, 0, std::max(dayCap, 0));
        const int minuteLeft = std::clamp(minuteCap - minuteUsed, 0, std::max(minuteCap, 0));
        const bool minuteFull = minuteCap >= 1 && minuteUsed >= minuteCap;
        info.line = QStringLiteral("Left today: %1 of %2   ·   this minute: %3 of %4")
                        .arg(dayLeft)
                        .arg(dayCap)
                        .arg(minuteLeft)
                        .arg(minuteCap);
        info.warn = minuteFull || dayFull;
    }
    info.noteWarn = dayFull;
    info.note = dayFull ? QStringLiteral("Daily free limit reached — resets after midnight (US Pacific).")
                        : QStringLiteral("Kept safely below the free limit so calls don't fail.");
    return info;
}

std::vector<std::pair<QString, QString>> CloudTtsRules::availableSampleLangs(const QStringList& catalogueCodes)
{
    const auto& table = CloudTtsCatalog::languageNames();
    // No codes at all means no filter. Otherwise the table's order is kept, and codes it does not
    // know are dropped.
    if (catalogueCodes.isEmpty())
        return table;
    std::vector<std::pair<QString, QString>> out;
    for (const auto& row : table)
        if (catalogueCodes.contains(row.first))
            out.push_back(row);
    return out;
}

QString CloudTtsRules::previewLangCode(CloudTtsProvider provider, const QString& sampleLang,
                                       const std::optional<QString>& modelId)
{
    if (provider == CloudTtsProvider::gemini)
        return sampleLang;
    return modelId && modelId->toLower().contains(QStringLiteral("arabic")) ? QStringLiteral("ar") : QStringLiteral("en");
}

std::vector<TtsVoice> CloudTtsRules::sampledVoices(const std::vector<TtsVoice>& base, const QStringList& sampledIds,
                                                   bool modelHasSamples)
{
    // An empty id list has two meanings: if the model has samples elsewhere, none fit this
    // language and the result is empty; if it has none at all, the full list is kept.
    if (sampledIds.isEmpty())
        return modelHasSamples ? std::vector<TtsVoice>{} : base;
    std::vector<TtsVoice> out;
    std::copy_if(base.begin(), base.end(), std::back_inserter(out),
                 [&](const TtsVoice& v) { return sampledIds.contains(v.id); });
    return out;
}

bool CloudTtsRules::prefersHindi(const std::optional<QString>& preferredLanguage)
{
    if (!preferredLanguage)
        return false;
    const QString lang = preferredLanguage->toLower();
    // Accepts a language name or a code in any letter case, such as "Hindi" or "hi-IN".
    return lang.contains(QStringLiteral("hindi")) || lang.startsWith(QStringLiteral("hi"));
}

CloudTtsRules::LimitDialogTexts CloudTtsRules::limitDialog(bool hindi, bool dayUsedUp, const std::optional<QString>& error)
{
    const QString english = error && !error->isEmpty()
                                ? *error
                                : QStringLiteral("Your free limit is used up for today. Please try again tomorrow.");
    if (!hindi)
        return {QStringLiteral("Daily limit reached"), english, QStringLiteral("View my limits"), QStringLiteral("OK"),
                false};
    // The Hindi sentence says the day's allowance is gone: only true for a used-up day.
    const QString body = dayUsedUp || !error || error->isEmpty()
                             ? QStringLiteral("इस आवाज़ की आज की मुफ़्त सीमा खत्म हो गई है। कृपया कल दोबारा कोशिश करें।")
                             : *error;
    return {QStringLiteral("आज की सीमा पूरी हो गई"), body, QStringLiteral("मेरी सीमा देखें"), QStringLiteral("ठीक है"), true};
}

QString CloudTtsRules::providerTitle(CloudTtsProvider provider)
{
    return provider == CloudTtsProvider::gemini ? QStringLiteral("Google AI Studio") : QStringLiteral("Groq");
}

unsigned CloudTtsRules::accentRgb(CloudTtsProvider provider)
{
    return provider == CloudTtsProvider::gemini ? 0x1A73E8u : 0xF55036u;
}
