// Voice language names: exact codes, underscores, letter case, and codes kept as given.
#include <gtest/gtest.h>

#include "app/screens/editor_screen/locale_name.h"

namespace {

TEST(LocaleName, Table)
{
    struct Case {
        const char* code;
        const char* name;
    };
    const Case cases[] = {
        {"en-US", "English (US)"},
        {"en_US", "English (US)"},
        {"EN-us", "English (US)"},
        {"en_us", "English (US)"},
        {"yue-HK", "Cantonese"},
        {"fil-PH", "Filipino"},
        {"zh-TW", "Chinese (Traditional)"},
        {"de-DE", "German"},
        {"de-AT", "German (Austria)"},
        {"zu-ZA", "Zulu"},
        {"af-ZA", "Afrikaans"},
        {"en", "en"},
        {"xx_YY", "xx_YY"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(localeName(QString::fromUtf8(c.code)), QString::fromUtf8(c.name)) << c.code;
}

// The system voices' languages as the speech engine names them: most without a region
// (named by their language), some with a region or variant the table lacks (kept as given).
TEST(LocaleName, VoiceLanguageLabels)
{
    struct Case {
        const char* code;
        const char* label;
    };
    const Case cases[] = {
        {"en-us", "English (US)"},
        {"en-gb", "English (UK)"},
        {"af", "Afrikaans"},
        {"de", "German"},
        {"hi", "Hindi"},
        {"yue", "Cantonese"},
        {"en-029", "en-029"},
        {"en-gb-x-rp", "en-gb-x-rp"},
        {"en-gb-scotland", "en-gb-scotland"},
        {"fr-ch", "fr-ch"},
        {"es-419", "es-419"},
        {"cmn", "cmn"},
        {"xx_YY", "xx_YY"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voiceLanguageLabel(QString::fromUtf8(c.code)), QString::fromUtf8(c.label)) << c.code;
}

} // namespace
