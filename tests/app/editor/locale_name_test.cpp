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

// The system voices' languages as the speech engine names them: most without a region,
// some with a variant of their own.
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
        {"en-029", "English (en-029)"},
        {"en-gb-x-rp", "English (UK, en-gb-x-rp)"},
        {"es-419", "Spanish (es-419)"},
        {"cmn", "cmn"},
        {"xx_YY", "xx_YY"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(voiceLanguageLabel(QString::fromUtf8(c.code)), QString::fromUtf8(c.label)) << c.code;
}

} // namespace
