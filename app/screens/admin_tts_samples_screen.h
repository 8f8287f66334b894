/*
 * Declares a widget for the voices of one cloud provider at a time, narrowed by model, language
 * and gender, with a sample to generate, upload, play or remove for each voice. Work that has to
 * wait is a QCoro task, while the simple choices are plain setters. Both share the state kept in
 * the private fields, which the inline accessors expose read-only.
 */
#pragma once
// The administrator's voice samples: one short sample per cloud voice, made with the
// administrator's own key and uploaded to the backend, so that users hear every voice
// without spending their own allowance.

#include "app/services/cloud_tts_catalog.h"
#include "app/services/cloud_tts_provider.h"

#include <qcoro/qcorofwd.h>

#include <QSet>
#include <QString>
#include <QWidget>

#include <memory>
#include <optional>
#include <vector>

class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;
class QVBoxLayout;
class WavPlayer;

class AdminTtsSamplesScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminTtsSamplesScreen(QWidget* parent = nullptr);
    ~AdminTtsSamplesScreen() override;

    // The language a provider's model speaks its samples in.
    QString langFor(const std::optional<TtsModel>& model) const;
    QString currentSampleText() const;
    std::vector<TtsVoice> shownVoices() const;

    QCoro::Task<void> init();
    QCoro::Task<void> refreshUploaded();
    // True uploaded, false failed, nothing when the daily allowance refused it.
    QCoro::Task<std::optional<bool>> generateAndUpload(TtsVoice voice);
    // The voice comes by value because the coroutine can outlive the call that starts it; a
    // reference could dangle after the first suspension.
    QCoro::Task<void> uploadOne(TtsVoice voice);
    QCoro::Task<void> uploadAll();
    QCoro::Task<void> remove(TtsVoice voice);
    QCoro::Task<void> playSample(TtsVoice voice);
    QCoro::Task<void> saveKey();
    QCoro::Task<void> switchProvider(CloudTtsProvider provider);
    void setModel(const TtsModel& model);
    void setLanguage(const QString& code);
    void setGender(VoiceGender gender);
    void resetSampleText();

    CloudTtsProvider provider() const { return provider_; }
    bool hasKey() const { return hasKey_; }
    bool isLoading() const { return loading_; }
    bool isBusy() const { return busy_; }
    const QString& status() const { return status_; }
    // This is the live set, not a copy, so it can change under a caller that holds the reference
    // across an await.
    const QSet<QString>& uploaded() const { return uploaded_; }
    const std::optional<TtsModel>& model() const { return model_; }
    const QString& language() const { return language_; }
    QString sampleKey(const TtsVoice& voice) const;

signals:
    void rebuilt();

private:
    void rebuild();
    void buildBody();
    QWidget* voiceRow(const TtsVoice& voice, QWidget* parent);
    void snack(const QString& text, bool error = false);
    QColor accent() const;
    QString providerName() const;

    CloudTtsProvider provider_ = CloudTtsProvider::gemini;
    bool hasKey_ = false;
    bool editingKey_ = false;
    std::vector<TtsModel> models_;
    // Has no value at first, which is why langFor() accepts an optional as well.
    std::optional<TtsModel> model_;
    QString language_ = QStringLiteral("en");
    VoiceGender gender_ = VoiceGender::all;
    QSet<QString> uploaded_;
    // True from construction, so isLoading() already holds before any task has run.
    bool loading_ = true;
    bool busy_ = false;
    QString status_;
    // WavPlayer is only forward-declared here, so the destructor must be defined where that type
    // is complete.
    std::unique_ptr<WavPlayer> player_;
    bool closed_ = false;

    QStackedWidget* views_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
    QWidget* body_ = nullptr;
    QLineEdit* keyField_ = nullptr;
    QPlainTextEdit* sampleField_ = nullptr;
};
