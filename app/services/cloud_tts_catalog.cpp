/*
 * Holds the built-in tables of cloud speech models, voices, languages and sample sentences, and
 * picks from them for a given language. Each table is a function-local static, built on first use
 * and handed out by const reference, so the references stay valid while the program runs. Language
 * lookups pass through langKey first, because the tables hold bare lower-case codes. sortedVoices
 * joins the tables: it filters a model's voices by gender, then orders them by the language's
 * preferred list, rating and label.
 */
#include "app/services/cloud_tts_catalog.h"

#include <QRegularExpression>

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace {

// These voices carry no description, hence the nullopt. The gender text must be exactly "male" or
// "female", since sortedVoices compares it as a plain string.
TtsVoice groqVoice(const char* id, const char* label, double rating, const char* gender)
{
    return {QString::fromLatin1(id), QString::fromLatin1(label), std::nullopt, rating, QString::fromLatin1(gender)};
}

// The id doubles as the label, so a tie on rating in sortedVoices is settled by the id's spelling.
TtsVoice geminiVoice(const char* id, const char* description, double rating, const char* gender)
{
    return {QString::fromLatin1(id), QString::fromLatin1(id), QString::fromLatin1(description), rating,
            QString::fromLatin1(gender)};
}

// Expects a key already reduced by langKey, as the match is exact. The pointer leads into the
// static table, so it outlives the call; nullptr means the language has no preferred list.
const std::vector<QString>* catalogPreferred(const QString& key)
{
    for (const auto& [code, voices] : CloudTtsCatalog::preferredVoices())
        if (code == key)
            return &voices;
    return nullptr;
}

} // namespace

// The voice ids here are lower-case and appear in no preferred list, so sortedVoices orders these
// models by rating and label whatever the language.
const std::vector<TtsModel>& CloudTtsCatalog::groqModels()
{
    static const std::vector<TtsModel> models{
        {QStringLiteral("canopylabs/orpheus-v1-english"), QStringLiteral("Orpheus English"),
         {groqVoice("austin", "Austin", 5.0, "male"), groqVoice("autumn", "Autumn", 4.5, "female"),
          groqVoice("diana", "Diana", 4.5, "female"), groqVoice("hannah", "Hannah", 4.5, "female"),
          groqVoice("daniel", "Daniel", 4.5, "male"), groqVoice("troy", "Troy", 4.0, "male")},
         false},
        {QStringLiteral("canopylabs/orpheus-arabic-saudi"), QStringLiteral("Orpheus Arabic"),
         {groqVoice("fahad", "Fahad", 4.5, "male"), groqVoice("sultan", "Sultan", 4.5, "male"),
          groqVoice("noura", "Noura", 4.5, "female"), groqVoice("lulwa", "Lulwa", 4.0, "female"),
          groqVoice("aisha", "Aisha", 4.0, "female")},
         false},
    };
    return models;
}

// The ids are also the values named in preferredVoices, matched with case. Renaming one here
// without changing it there would silently drop its preferred place.
const std::vector<TtsVoice>& CloudTtsCatalog::geminiVoices()
{
    static const std::vector<TtsVoice> voices{
        geminiVoice("Kore", "Firm", 5.0, "female"),          geminiVoice("Puck", "Upbeat", 5.0, "male"),
        geminiVoice("Charon", "Informative", 5.0, "male"),   geminiVoice("Zephyr", "Bright", 5.0, "female"),
        geminiVoice("Aoede", "Breezy", 5.0, "female"),       geminiVoice("Leda", "Youthful", 4.5, "female"),
        geminiVoice("Fenrir", "Excitable", 4.5, "male"),     geminiVoice("Orus", "Firm", 4.5, "male"),
        geminiVoice("Callirrhoe", "Easy-going", 4.5, "female"), geminiVoice("Enceladus", "Breathy", 4.5, "male"),
        geminiVoice("Achird", "Friendly", 4.5, "male"),      geminiVoice("Sulafat", "Warm", 4.5, "female"),
        geminiVoice("Umbriel", "Easy-going", 4.5, "male"),   geminiVoice("Algieba", "Smooth", 4.0, "male"),
        geminiVoice("Despina", "Smooth", 4.0, "female"),     geminiVoice("Erinome", "Clear", 4.0, "female"),
        geminiVoice("Iapetus", "Clear", 4.0, "male"),        geminiVoice("Autonoe", "Bright", 4.0, "female"),
        geminiVoice("Laomedeia", "Upbeat", 4.0, "female"),   geminiVoice("Rasalgethi", "Informative", 4.0, "male"),
        geminiVoice("Schedar", "Even", 4.0, "male"),         geminiVoice("Gacrux", "Mature", 4.0, "female"),
        geminiVoice("Vindemiatrix", "Gentle", 4.0, "female"), geminiVoice("Achernar", "Soft", 4.0, "female"),
        geminiVoice("Alnilam", "Firm", 4.0, "male"),         geminiVoice("Algenib", "Gravelly", 3.5, "male"),
        geminiVoice("Pulcherrima", "Forward", 3.5, "female"), geminiVoice("Zubenelgenubi", "Casual", 3.5, "male"),
        geminiVoice("Sadachbia", "Lively", 3.5, "male"),     geminiVoice("Sadaltager", "Knowledgeable", 3.5, "male"),
    };
    return voices;
}

// The model takes its own copy of the voice list when this table is first built; calling
// geminiVoices() there makes sure that list exists by then.
const std::vector<TtsModel>& CloudTtsCatalog::geminiModels()
{
    static const std::vector<TtsModel> models{
        {QStringLiteral("gemini-2.5-flash-preview-tts"), QStringLiteral("Gemini 2.5 Flash TTS"), geminiVoices(), true}};
    return models;
}

// A vector of pairs keeps the written order, which a map sorted by code would lose. The codes are
// the same ones, in the same order, as in sampleSentences.
const std::vector<std::pair<QString, QString>>& CloudTtsCatalog::languageNames()
{
    static const std::vector<std::pair<QString, QString>> names{
        {u"en"_s, u"English"_s},   {u"hi"_s, u"Hindi"_s},      {u"bn"_s, u"Bengali"_s},
        {u"ta"_s, u"Tamil"_s},     {u"te"_s, u"Telugu"_s},     {u"mr"_s, u"Marathi"_s},
        {u"gu"_s, u"Gujarati"_s},  {u"kn"_s, u"Kannada"_s},    {u"ml"_s, u"Malayalam"_s},
        {u"pa"_s, u"Punjabi"_s},   {u"ur"_s, u"Urdu"_s},       {u"es"_s, u"Spanish"_s},
        {u"fr"_s, u"French"_s},    {u"de"_s, u"German"_s},     {u"ar"_s, u"Arabic"_s},
        {u"pt"_s, u"Portuguese"_s}, {u"ru"_s, u"Russian"_s},   {u"ja"_s, u"Japanese"_s},
        {u"zh"_s, u"Chinese"_s},   {u"id"_s, u"Indonesian"_s},
    };
    return names;
}

// English has to stay the first entry, because sampleSentence falls back to the front of this
// table for an unknown language. The table must not be empty for the same reason.
const std::vector<std::pair<QString, QString>>& CloudTtsCatalog::sampleSentences()
{
    static const std::vector<std::pair<QString, QString>> sentences{
        {u"en"_s, u"Hello, this is a sample of my voice. How does it sound?"_s},
        {u"hi"_s, u"नमस्ते, यह मेरी आवाज़ का एक नमूना है। कैसा लगा?"_s},
        {u"bn"_s, u"হ্যালো, এটি আমার কণ্ঠের একটি নমুনা। কেমন লাগলো?"_s},
        {u"ta"_s, u"வணக்கம், இது என் குரலின் மாதிரி. எப்படி இருக்கிறது?"_s},
        {u"te"_s, u"హలో, ఇది నా గొంతు నమూనా. ఎలా ఉంది?"_s},
        {u"mr"_s, u"नमस्कार, हा माझ्या आवाजाचा नमुना आहे. कसा वाटला?"_s},
        {u"gu"_s, u"નમસ્તે, આ મારા અવાજનો નમૂનો છે. કેવો લાગ્યો?"_s},
        {u"kn"_s, u"ಹಲೋ, ಇದು ನನ್ನ ಧ್ವನಿಯ ಮಾದರಿ. ಹೇಗಿದೆ?"_s},
        {u"ml"_s, u"ഹലോ, ഇത് എന്റെ ശബ്ദത്തിന്റെ ഒരു സാമ്പിൾ ആണ്. എങ്ങനെ ഉണ്ട്?"_s},
        {u"pa"_s, u"ਸਤ ਸ੍ਰੀ ਅਕਾਲ, ਇਹ ਮੇਰੀ ਆਵਾਜ਼ ਦਾ ਨਮੂਨਾ ਹੈ। ਕਿਵੇਂ ਲੱਗਾ?"_s},
        {u"ur"_s, u"ہیلو، یہ میری آواز کا نمونہ ہے۔ کیسا لگا؟"_s},
        {u"es"_s, u"Hola, esta es una muestra de mi voz. ¿Cómo suena?"_s},
        {u"fr"_s, u"Bonjour, ceci est un exemple de ma voix. Comment ça sonne?"_s},
        {u"de"_s, u"Hallo, dies ist eine Probe meiner Stimme. Wie klingt es?"_s},
        {u"ar"_s, u"مرحبا، هذه عينة من صوتي. كيف يبدو؟"_s},
        {u"pt"_s, u"Olá, esta é uma amostra da minha voz. Como soa?"_s},
        {u"ru"_s, u"Привет, это образец моего голоса. Как звучит?"_s},
        {u"ja"_s, u"こんにちは、これは私の声のサンプルです。いかがですか？"_s},
        {u"zh"_s, u"你好，这是我的声音样本。听起来怎么样？"_s},
        {u"id"_s, u"Halo, ini adalah contoh suara saya. Bagaimana kedengarannya?"_s},
    };
    return sentences;
}

// Position in a list is the rank: for "hi", Kore is 0 and Charon is 1. A language without an
// entry, such as "fr", gets no preference and falls through to rating order.
const std::vector<std::pair<QString, std::vector<QString>>>& CloudTtsCatalog::preferredVoices()
{
    static const std::vector<std::pair<QString, std::vector<QString>>> preferred{
        {u"en"_s, {u"Kore"_s, u"Puck"_s, u"Zephyr"_s, u"Charon"_s, u"Aoede"_s}},
        {u"hi"_s, {u"Kore"_s, u"Charon"_s, u"Puck"_s, u"Leda"_s, u"Orus"_s}},
        {u"bn"_s, {u"Kore"_s, u"Charon"_s, u"Leda"_s, u"Puck"_s}},
        {u"ta"_s, {u"Kore"_s, u"Charon"_s, u"Puck"_s, u"Orus"_s}},
        {u"te"_s, {u"Kore"_s, u"Charon"_s, u"Puck"_s, u"Orus"_s}},
        {u"mr"_s, {u"Kore"_s, u"Charon"_s, u"Leda"_s, u"Puck"_s}},
        {u"gu"_s, {u"Kore"_s, u"Charon"_s, u"Puck"_s, u"Leda"_s}},
        {u"ur"_s, {u"Kore"_s, u"Charon"_s, u"Orus"_s, u"Leda"_s}},
    };
    return preferred;
}

// Lower-cases the code and keeps what stands before the first hyphen or underscore: "pt_BR" gives
// "pt" and "zh-Hans-CN" gives "zh". A code without a separator comes back whole, and an empty one
// stays empty.
QString CloudTtsCatalog::langKey(const QString& code)
{
    QString key = code.toLower();
    const qsizetype cut = key.indexOf(QRegularExpression(QStringLiteral("[-_]")));
    return cut >= 0 ? key.left(cut) : key;
}

QString CloudTtsCatalog::sampleSentence(const QString& code)
{
    const QString key = langKey(code);
    for (const auto& [c, sentence] : sampleSentences())
        if (c == key)
            return sentence;
    return sampleSentences().front().second;
}

// Preferred voices come before better rated ones. For "hi-IN" and female voices of the Gemini
// model, Kore and Leda lead, although Leda has 4.5 and the Aoede and Zephyr that follow have 5.0.
std::vector<TtsVoice> CloudTtsCatalog::sortedVoices(const TtsModel& model, VoiceGender gender,
                                                    const std::optional<QString>& language)
{
    // Works on a copy, since filtering and sorting must not touch the shared catalog.
    std::vector<TtsVoice> voices = model.voices;
    if (gender != VoiceGender::all) {
        const QString wanted = gender == VoiceGender::male ? u"male"_s : u"female"_s;
        // A voice whose gender text is neither of the two words would vanish under both filters
        // and show only under all.
        std::erase_if(voices, [&](const TtsVoice& v) { return v.gender != wanted; });
    }
    // Stays null both when no language is given and when the language has no list; the two cases
    // then sort alike.
    const std::vector<QString>* preferred = language ? catalogPreferred(langKey(*language)) : nullptr;
    // Gives the place in the preferred list, or -1 for a voice outside it. The comparison below
    // must treat -1 apart, or unlisted voices would sort ahead of rank 0.
    const auto rank = [&](const TtsVoice& v) -> qsizetype {
        if (!preferred)
            return -1;
        const auto it = std::find(preferred->begin(), preferred->end(), v.id);
        return it == preferred->end() ? -1 : it - preferred->begin();
    };
    std::stable_sort(voices.begin(), voices.end(), [&](const TtsVoice& a, const TtsVoice& b) {
        const qsizetype ra = rank(a), rb = rank(b);
        if (ra >= 0 || rb >= 0) {
            // Exactly one of the two is preferred, so it goes first; a is smaller only if it is
            // that one.
            if (ra < 0 || rb < 0)
                return ra >= 0;
            return ra < rb;
        }
        // Reached only when neither voice is preferred. Higher ratings come first and equal ones
        // go by label, so the English Orpheus voices run Austin, Autumn, Daniel, Diana, Hannah,
        // Troy.
        if (a.rating != b.rating)
            return a.rating > b.rating;
        return a.label < b.label;
    });
    return voices;
}
