#pragma once

#include <QString>

#include <optional>
#include <utility>
#include <vector>

// One cloud voice.
struct TtsVoice {
    QString id;
    QString label;
    std::optional<QString> description;
    double rating = 0;
    QString gender; // "male" or "female"
};

// One cloud speech model and the voices it speaks with.
struct TtsModel {
    QString id;
    QString displayName;
    std::vector<TtsVoice> voices;
    bool supportsStyle = false;
};

enum class VoiceGender { all, male, female };

// The built-in models, voices, languages and sample sentences of the two cloud speech
// services, and the order in which voices are offered for a language.
class CloudTtsCatalog {
public:
    static const std::vector<TtsModel>& groqModels();
    static const std::vector<TtsModel>& geminiModels();
    static const std::vector<TtsVoice>& geminiVoices();
    // (code, name) and (code, sentence), in the order the screens list them.
    static const std::vector<std::pair<QString, QString>>& languageNames();
    static const std::vector<std::pair<QString, QString>>& sampleSentences();
    static const std::vector<std::pair<QString, std::vector<QString>>>& preferredVoices();

    // "en-US", "en_us" -> "en".
    static QString langKey(const QString& code);
    static QString sampleSentence(const QString& code);
    static std::vector<TtsVoice> sortedVoices(const TtsModel& model, VoiceGender gender,
                                              const std::optional<QString>& language);
};
