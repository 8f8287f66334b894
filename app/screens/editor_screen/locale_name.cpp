/*
 * Turns a locale code into an English display name by way of one constant table. localeName tries
 * the code as given, then with dashes for underscores, then without regard to letter case, and
 * hands the input back when all three miss. voiceLanguageLabel builds on that: it takes an
 * unchanged result as a miss, and only for a code without a region does it go on to the name that
 * the rows of that language share. Nothing is cached or changed, so the calls may come in any
 * order.
 */
#include "app/screens/editor_screen/locale_name.h"

#include <QStringList>

namespace {

struct LocaleNameRow {
    const char* code;
    const char* name;
};

// Sorted by code; the lookups below depend on table order only for the case-blind pass.
constexpr LocaleNameRow kLocaleNameRows[] = {
    {"af-ZA", "Afrikaans"},
    {"am-ET", "Amharic"},
    {"ar-SA", "Arabic"},
    {"as-IN", "Assamese"},
    {"az-AZ", "Azerbaijani"},
    {"bg-BG", "Bulgarian"},
    {"bn-BD", "Bengali (Bangladesh)"},
    {"bn-IN", "Bengali (India)"},
    {"bs-BA", "Bosnian"},
    {"ca-ES", "Catalan"},
    {"cs-CZ", "Czech"},
    {"cy-GB", "Welsh"},
    {"da-DK", "Danish"},
    {"de-AT", "German (Austria)"},
    {"de-CH", "German (Switzerland)"},
    {"de-DE", "German"},
    {"el-GR", "Greek"},
    {"en-AU", "English (Australia)"},
    {"en-GB", "English (UK)"},
    {"en-IN", "English (India)"},
    {"en-KE", "English (Kenya)"},
    {"en-NG", "English (Nigeria)"},
    {"en-PH", "English (Philippines)"},
    {"en-SG", "English (Singapore)"},
    {"en-US", "English (US)"},
    {"en-ZA", "English (South Africa)"},
    {"es-AR", "Spanish (Argentina)"},
    {"es-CL", "Spanish (Chile)"},
    {"es-CO", "Spanish (Colombia)"},
    {"es-ES", "Spanish (Spain)"},
    {"es-MX", "Spanish (Mexico)"},
    {"es-US", "Spanish (US)"},
    {"et-EE", "Estonian"},
    {"eu-ES", "Basque"},
    {"fa-IR", "Persian"},
    {"fi-FI", "Finnish"},
    {"fil-PH", "Filipino"},
    {"fr-BE", "French (Belgium)"},
    {"fr-CA", "French (Canada)"},
    {"fr-FR", "French (France)"},
    {"ga-IE", "Irish"},
    {"gl-ES", "Galician"},
    {"gu-IN", "Gujarati"},
    {"ha-NG", "Hausa"},
    {"he-IL", "Hebrew"},
    {"hi-IN", "Hindi"},
    {"hr-HR", "Croatian"},
    {"hu-HU", "Hungarian"},
    {"hy-AM", "Armenian"},
    {"id-ID", "Indonesian"},
    {"is-IS", "Icelandic"},
    {"it-IT", "Italian"},
    {"ja-JP", "Japanese"},
    {"jv-ID", "Javanese"},
    {"ka-GE", "Georgian"},
    {"kk-KZ", "Kazakh"},
    {"km-KH", "Khmer"},
    {"kn-IN", "Kannada"},
    {"ko-KR", "Korean"},
    {"lo-LA", "Lao"},
    {"lt-LT", "Lithuanian"},
    {"lv-LV", "Latvian"},
    {"mk-MK", "Macedonian"},
    {"ml-IN", "Malayalam"},
    {"mn-MN", "Mongolian"},
    {"mr-IN", "Marathi"},
    {"ms-MY", "Malay"},
    {"my-MM", "Burmese"},
    {"nb-NO", "Norwegian"},
    {"ne-NP", "Nepali"},
    {"nl-BE", "Dutch (Belgium)"},
    {"nl-NL", "Dutch"},
    {"or-IN", "Odia"},
    {"pa-IN", "Punjabi"},
    {"pl-PL", "Polish"},
    {"ps-AF", "Pashto"},
    {"pt-BR", "Portuguese (Brazil)"},
    {"pt-PT", "Portuguese (Portugal)"},
    {"ro-RO", "Romanian"},
    {"ru-RU", "Russian"},
    {"sa-IN", "Sanskrit"},
    {"sd-IN", "Sindhi"},
    {"si-LK", "Sinhala"},
    {"sk-SK", "Slovak"},
    {"sl-SI", "Slovenian"},
    {"so-SO", "Somali"},
    {"sq-AL", "Albanian"},
    {"sr-RS", "Serbian"},
    {"su-ID", "Sundanese"},
    {"sv-SE", "Swedish"},
    {"sw-KE", "Swahili (Kenya)"},
    {"sw-TZ", "Swahili (Tanzania)"},
    {"ta-IN", "Tamil"},
    {"ta-LK", "Tamil (Sri Lanka)"},
    {"ta-MY", "Tamil (Malaysia)"},
    {"ta-SG", "Tamil (Singapore)"},
    {"te-IN", "Telugu"},
    {"th-TH", "Thai"},
    {"tr-TR", "Turkish"},
    {"uk-UA", "Ukrainian"},
    {"ur-IN", "Urdu (India)"},
    {"ur-PK", "Urdu (Pakistan)"},
    {"uz-UZ", "Uzbek"},
    {"vi-VN", "Vietnamese"},
    {"yo-NG", "Yoruba"},
    {"yue-HK", "Cantonese"},
    {"zh-CN", "Chinese (Simplified)"},
    {"zh-HK", "Chinese (Hong Kong)"},
    {"zh-TW", "Chinese (Traditional)"},
    {"zu-ZA", "Zulu"},
};

// Case-sensitive linear scan. The result points at a string literal of the table, so it stays
// valid for the whole run and must not be freed; nullptr means that no row has this code.
const char* localeNameExact(const QString& code)
{
    for (const LocaleNameRow& row : kLocaleNameRows)
        if (code == QLatin1String(row.code))
            return row.name;
    return nullptr;
}

} // namespace

QString localeName(const QString& code)
{
    if (const char* name = localeNameExact(code))
        return QString::fromUtf8(name);
    QString dashed = code;
    dashed.replace(QLatin1Char('_'), QLatin1Char('-'));
    if (const char* name = localeNameExact(dashed))
        return QString::fromUtf8(name);
    // Both sides are lowered because the table mixes cases. "EN_us" becomes "EN-us", misses the
    // second exact pass, then matches "en-US" as "en-us" and gives "English (US)".
    const QString lower = dashed.toLower();
    for (const LocaleNameRow& row : kLocaleNameRows)
        if (QString::fromLatin1(row.code).toLower() == lower)
            return QString::fromUtf8(row.name);
    // The caller's own spelling goes back, not the dashed copy: voiceLanguageLabel compares the
    // result with its input to detect a miss.
    return code;
}

namespace {

// The name the rows of one language share: its lone row's name, or the name without the
// region in brackets ("German (Austria)" gives "German").
QString languageOnlyName(const QString& language)
{
    // The dash ends the language part, so "fi" finds "fi-FI" but not "fil-PH". The row codes are
    // lowered before the comparison, so `language` must arrive in lower case.
    const QString prefix = language + QLatin1Char('-');
    for (const LocaleNameRow& row : kLocaleNameRows)
        if (QString::fromLatin1(row.code).toLower().startsWith(prefix)) {
            // The first matching row decides. For "zh" that is "Chinese (Simplified)", cut at the
            // bracket to "Chinese"; a name without a bracket, such as "Welsh", is returned whole.
            const QString name = QString::fromUtf8(row.name);
            const qsizetype bracket = name.indexOf(QLatin1String(" ("));
            return bracket > 0 ? name.left(bracket) : name;
        }
    // An empty result tells the caller that no row has this language. An empty `language` ends
    // here too, as no code starts with a dash.
    return QString();
}

} // namespace

QString voiceLanguageLabel(const QString& code)
{
    // With "de" nothing matches and "de" comes back, so the language lookup follows and gives
    // "German"; "de-AT" is named here and returned at once.
    const QString named = localeName(code);
    // A code with a region or variant that no row names stays as it is, as for any other
    // code the table lacks.
    if (named != code || code.contains(QLatin1Char('-')) || code.contains(QLatin1Char('_')))
        return named;
    // The speech engine names most languages without a region ("de"): those take the name
    // their language's rows share, or the table would show bare codes for nearly all of them.
    const QString language = languageOnlyName(code.toLower());
    return language.isEmpty() ? code : language;
}
