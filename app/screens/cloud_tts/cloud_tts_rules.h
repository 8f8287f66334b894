#pragma once
// The voice-over pages' rules that need no widget: the limit line, the sample
// languages, the voices a preview can play, the stars of a rating, the limit dialog's
// texts. The cloud voice page and the administrator's sample page both use them.

#include "app/services/cloud_tts_catalog.h"
#include "app/services/cloud_tts_provider.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

struct TtsRateInfo;

class CloudTtsRules {
public:
    // The counters line under the ready stage and the note below it.
    struct LimitInfo {
        QString line;
        bool warn = false; // warning orange and semi-bold
        QString note;
        bool noteWarn = false; // the midnight note (warning orange) rather than the faded one
    };
    static LimitInfo limitInfo(CloudTtsProvider provider, const std::optional<TtsRateInfo>& rate, int minuteUsed,
                               int minuteCap, int dayUsed, int dayCap);

    // The language rows offered for samples: all twenty when the catalogue has none
    // for the model, else only those it has, always in the table's order.
    static std::vector<std::pair<QString, QString>> availableSampleLangs(const QStringList& catalogueCodes);
    // The language a preview speaks: the chosen sample language for the generateContent
    // provider; Arabic or English by the model's name for the WAV provider.
    static QString previewLangCode(CloudTtsProvider provider, const QString& sampleLang,
                                   const std::optional<QString>& modelId);
    // The voices of `base` that have a sample in the preview language; none when the
    // model has samples only in other languages; all of them when it has none at all.
    static std::vector<TtsVoice> sampledVoices(const std::vector<TtsVoice>& base, const QStringList& sampledIds,
                                               bool modelHasSamples);

    // The limit dialog: Hindi for a user whose preferred language is Hindi; its body is
    // the used-up-day sentence only when the day is used up, else the refusal's own text.
    struct LimitDialogTexts {
        QString title, body, limitsButton, okButton;
        bool hindi = false;
    };
    static bool prefersHindi(const std::optional<QString>& preferredLanguage);
    static LimitDialogTexts limitDialog(bool hindi, bool dayUsedUp, const std::optional<QString>& error);

    static QString providerTitle(CloudTtsProvider provider);
    static unsigned accentRgb(CloudTtsProvider provider);
    static constexpr unsigned kWarnRgb = 0xEF6C00;
    static constexpr unsigned kDialogIconRgb = 0xF57C00;
};
