/*
 * Keeps two fixed tables, one of font subsets and one from language names to subset keys, and
 * answers lookups on them by linear search. A language name leads to a key through the second
 * table, while a typed query filters the first. Both kinds of input are trimmed and lower-cased
 * before comparison, so the table text they are compared with directly has to be lower case.
 */
#include "app/models/font_subsets.h"

#include <array>

namespace {

// Row order is what callers see, both in the full list and in filtered results. The array has
// static storage, which is why pointers and spans into it can be handed out without any ownership.
constexpr std::array<SubsetDef, 24> kSubsets{{
    {"devanagari", "Devanagari (Hindi)", "यह एक डेमो टेक्स्ट है जो फॉन्ट दिखाता है", false},
    {"gujarati", "Gujarati", "આ એક ડેમો ટેક્સ્ટ છે જે ફોન્ટ બતાવે છે", false},
    {"gurmukhi", "Gurmukhi (Punjabi)", "ਇਹ ਇੱਕ ਡੈਮੋ ਟੈਕਸਟ ਹੈ ਜੋ ਫੌਂਟ ਦਿਖਾਉਂਦਾ ਹੈ", false},
    {"arabic", "Urdu / Arabic", "یہ ایک ڈیمو ٹیکسٹ ہے جو فونٹ دکھاتا ہے", false},
    {"telugu", "Telugu", "ఇది ఫాంట్ చూపించే డెమో టెక్స్ట్", false},
    {"oriya", "Odia (Oriya)", "ଏହା ଏକ ଡେମୋ ଟେକ୍ସଟ୍ ଯାହା ଫଣ୍ଟ ଦେଖାଏ", false},
    {"bengali", "Bengali", "এটি একটি ডেমো টেক্সট যা ফন্ট দেখায়", false},
    {"kannada", "Kannada", "ಇದು ಫಾಂಟ್ ತೋರಿಸುವ ಡೆಮೊ ಪಠ್ಯ", false},
    {"tamil", "Tamil", "இது எழுத்துருவைக் காட்டும் டெமோ உரை", false},
    {"malayalam", "Malayalam", "ഫോണ്ട് കാണിക്കുന്ന ഡെമോ ടെക്സ്റ്റാണിത്", false},
    {"latin", "Latin", "The quick brown fox jumps over the lazy dog", true},
    {"latin-ext", "Latin Extended", "Příliš žluťoučký kůň úpěl ďábelské ódy", true},
    {"cyrillic", "Cyrillic", "Съешь ещё этих мягких французских булок", true},
    {"cyrillic-ext", "Cyrillic Extended", "Съешь ещё этих мягких французских булок", true},
    {"greek", "Greek", "Η μεγαλύτερη λέξη στην ελληνική γλώσσα", true},
    {"greek-ext", "Greek Extended", "Θα πάω στο σπίτι μου αύριο το πρωί", true},
    {"thai", "Thai", "นี่คือข้อความตัวอย่างที่แสดงฟอนต์", false},
    {"sinhala", "Sinhala", "මෙය අකුරු පෙන්වන ආදර්ශ පෙළකි", false},
    {"hebrew", "Hebrew", "זהו טקסט לדוגמה שמציג גופנים", false},
    {"vietnamese", "Vietnamese", "Đây là văn bản mẫu hiển thị phông chữ", true},
    {"korean", "Korean", "이것은 글꼴을 보여주는 데모 텍스트입니다", false},
    {"japanese", "Japanese", "これはフォントを表示するデモテキストです", false},
    {"chinese-simplified", "Chinese Simplified", "这是显示字体的演示文本", false},
    {"chinese-traditional", "Chinese Traditional", "這是顯示字體的演示文本", false},
}};

// Plain pointers to string literals keep the table constexpr; both strings are converted to
// QString only during a lookup.
struct LanguageRow {
    const char* name;
    const char* key;
};

// Names must be lower case, and each key must be spelled exactly as in kSubsets, since nothing
// checks the two tables against each other. Several names may share a key, as "hindi" and "nepali"
// share "devanagari".
constexpr LanguageRow kLanguages[] = {
    {"hindi", "devanagari"},     {"marathi", "devanagari"},   {"sanskrit", "devanagari"},
    {"maithili", "devanagari"},  {"nepali", "devanagari"},    {"bengali", "bengali"},
    {"assamese", "bengali"},     {"tamil", "tamil"},          {"telugu", "telugu"},
    {"gujarati", "gujarati"},    {"kannada", "kannada"},      {"malayalam", "malayalam"},
    {"odia", "oriya"},           {"oriya", "oriya"},          {"punjabi", "gurmukhi"},
    {"sinhala", "sinhala"},      {"urdu", "arabic"},          {"arabic", "arabic"},
    {"persian", "arabic"},       {"persian (farsi)", "arabic"}, {"farsi", "arabic"},
    {"thai", "thai"},            {"hebrew", "hebrew"},        {"vietnamese", "vietnamese"},
    {"korean", "korean"},        {"japanese", "japanese"},    {"mandarin chinese", "chinese-simplified"},
    {"chinese", "chinese-simplified"}, {"mandarin", "chinese-simplified"},
    {"russian", "cyrillic"},     {"belarusian", "cyrillic"},  {"ukrainian", "cyrillic"},
    {"bulgarian", "cyrillic"},   {"serbian", "cyrillic"},     {"macedonian", "cyrillic"},
    {"greek", "greek"},
    // Every other name, including Burmese and the Latin-script languages, is "latin".
};

} // namespace

std::span<const SubsetDef> fontSubsets()
{
    return kSubsets;
}

QString subsetForLanguage(const std::optional<QString>& language)
{
    const QString name = language.value_or(QString()).trimmed().toLower();
    // The whole name has to match, so spelling variants such as "farsi" and "persian (farsi)" need
    // their own rows.
    for (const LanguageRow& row : kLanguages)
        if (name == QString::fromUtf8(row.name))
            return QString::fromLatin1(row.key);
    return QStringLiteral("latin");
}

// The returned pointers refer to the static table and stay valid after the call; the caller must
// not delete them.
std::vector<const SubsetDef*> matchingSubsets(const QString& query)
{
    const QString q = query.trimmed().toLower();
    std::vector<const SubsetDef*> rows;
    // An empty query keeps all rows. Labels are lower-cased here but keys are not, so a key with a
    // capital letter could not be found by it. For example "-ext" occurs in no label yet finds the
    // three extended subsets by key.
    for (const SubsetDef& s : kSubsets)
        if (q.isEmpty() || QString::fromUtf8(s.label).toLower().contains(q) || QString::fromLatin1(s.key).contains(q))
            rows.push_back(&s);
    return rows;
}
