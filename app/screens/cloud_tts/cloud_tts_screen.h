#pragma once
// The cloud voice page: the user's own key of one cloud speech provider, a model, a
// voice and a text make one WAV voice-over. The page closes with the file's path when
// the user takes the voice, or with nothing.

#include "app/services/cloud_tts_catalog.h"
#include "app/services/cloud_tts_provider.h"
#include "app/services/cloud_tts_service.h"

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QColor;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;
class ProgressRing;
class WavPlayer;

class CloudTtsScreen : public QWidget {
    Q_OBJECT
public:
    enum class Stage { keySetup, ready, generating, done };

    // What the page asks of the desktop; tests answer it.
    struct Seam {
        std::function<bool(const QString& url)> openUrl; // the system browser
    };
    static Seam& seam();

    explicit CloudTtsScreen(CloudTtsProvider provider, QWidget* parent = nullptr);
    ~CloudTtsScreen() override;

    // Opens the page over `context` (a new page of its navigator, else over its window)
    // and completes with the generated file's path, or nothing.
    static QCoro::Task<std::optional<QString>> open(QWidget* context, CloudTtsProvider provider);
    static QString providerTitle(CloudTtsProvider provider);

    // What the page shows, for the tests and the screenshots.
    CloudTtsProvider provider() const { return provider_; }
    Stage stage() const { return stage_; }
    bool isLoading() const { return loading_; }
    bool hasKey() const { return hasKey_; }
    const std::vector<TtsModel>& models() const { return models_; }
    const std::optional<TtsModel>& selectedModel() const { return model_; }
    const std::optional<TtsVoice>& selectedVoice() const { return voice_; }
    const QString& sampleLang() const { return sampleLang_; }
    bool quotaBanner() const { return quotaBanner_; }
    const std::optional<QString>& previewingVoice() const { return previewing_; }
    bool generatedPlaying() const { return generatedPlaying_; }
    bool playerPlaying() const;
    const std::optional<QString>& generatedFile() const { return generated_; }
    const std::optional<QString>& result() const { return result_; }
    bool isClosed() const { return closed_; }
    VoiceGender genderFilter() const { return gender_; }

    // The page's operations, as its controls run them.
    QCoro::Task<void> saveKey();
    QCoro::Task<void> changeKey();
    QCoro::Task<void> onModelChanged(std::optional<TtsModel> model);
    QCoro::Task<void> onSampleLangChanged(std::optional<QString> code);
    QCoro::Task<void> selectVoice(TtsVoice voice);
    QCoro::Task<void> previewVoice(TtsVoice voice);
    QCoro::Task<void> generate();
    QCoro::Task<void> toggleGeneratedPlayback();
    void redo();
    void use();
    // Leaves the page with nothing (back navigation).
    void leave();
    void setGenderFilter(VoiceGender gender);
    void setVoiceListOpen(bool open);
    std::vector<TtsVoice> sortedVoices() const;
    std::vector<std::pair<QString, QString>> availableSampleLangs() const;
    QString previewLangCode() const;
    // Completes once the opening work (`_init` and the sample catalogue) has finished.
    QCoro::Task<void> opened();

signals:
    void finished();
    void rebuilt();
    // Once, when the opening work has finished.
    void openingDone();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    // Opening, keys, models and limits.
    QCoro::Task<void> initialise();
    void openingStepDone();
    QCoro::Task<void> loadModels();
    QCoro::Task<void> loadCatalogue();
    void syncSampleLang();
    QCoro::Task<void> refreshLimits();
    void handleError(const CloudTtsResult& result);
    void showLimitDialog(const CloudTtsResult& result);
    void openUrl(const QString& url);
    void snack(const QString& text, int ms);
    void close(std::optional<QString> result);
    bool alive() const { return !closed_; }

    // The provider's colour: the title bar, the buttons and the progress ring.
    QColor accent() const;
    // The provider's colour as text on the page: the nearest tone of it that reads at 4.5:1
    // on the card ground and on the accent's tints (darker in light, lighter in dark).
    // Fills under white text keep accent().
    QColor accentInk() const;
    // The provider's colour as a sign (the key, the tick, the microphone): the colour itself
    // in light; accentInk() in dark.
    QColor accentIconInk() const;
    // A stage that scrolls when the window is short. The caller fills the column and
    // hands the page to the scroll area last.
    struct StagePage {
        QScrollArea* scroll;
        QWidget* page;
        QVBoxLayout* column;
    };
    static StagePage stagePage(const QString& objectName);
    // A stage's heading: 20 px, bold, centred.
    static QLabel* stageTitle(const QString& text, QWidget* parent);

    // The views; rebuild() refreshes the one of the current stage.
    void rebuild();
    void buildFrame();
    QWidget* buildKeySetup();
    QWidget* buildReady();
    QWidget* buildGenerating();
    QWidget* buildDone();
    void refreshKeySetup();
    void refreshReady();
    void refreshVoiceList();
    void refreshGenerating();
    void refreshDone();
    QWidget* buildLimitInfo(QWidget* parent);
    QWidget* buildQuotaBanner(QWidget* parent);
    QWidget* voiceRow(const TtsVoice& voice, QWidget* parent);

    // The player of samples and of the generated file: one at a time.
    QCoro::Task<void> playFile(QString path, bool mark);
    void disposePlayer();
    // A generation in flight that the page left is cancelled and its file removed.
    void forgetAttemptFile();

    CloudTtsProvider provider_;
    Stage stage_ = Stage::keySetup;
    bool loading_ = true;
    bool hasKey_ = false;
    bool keyHidden_ = true;
    std::vector<TtsModel> models_;
    std::optional<TtsModel> model_;
    std::optional<TtsVoice> voice_;
    bool voiceListOpen_ = false;
    VoiceGender gender_ = VoiceGender::all;
    QString sampleLang_ = QStringLiteral("en");
    double progress_ = 0;
    int part_ = 0;
    int partCount_ = 0;
    bool joining_ = false;
    std::optional<QString> generated_;
    std::optional<TtsRateInfo> rateInfo_;
    int minuteUsed_ = 0, dayUsed_ = 0, minuteCap_ = 0, dayCap_ = 0;
    bool quotaBanner_ = false;
    QString waitNotice_;
    std::unique_ptr<WavPlayer> player_;
    std::optional<QString> previewing_;
    bool generatedPlaying_ = false;
    std::optional<QString> result_;
    bool closed_ = false;
    bool generating_ = false;
    std::shared_ptr<bool> cancelFlag_; // set when the page goes: the running generation stops
    int openingLeft_ = 2;

    // Widgets kept across refreshes (the text inputs keep their cursor and focus).
    QStackedWidget* views_ = nullptr;
    QWidget* keyView_ = nullptr;
    QWidget* readyView_ = nullptr;
    QWidget* generatingView_ = nullptr;
    QWidget* doneView_ = nullptr;
    QLineEdit* keyBox_ = nullptr;
    QPushButton* saveKeyButton_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    QPlainTextEdit* styleBox_ = nullptr;
    QVBoxLayout* readyColumn_ = nullptr;
    QWidget* readyDynamic_ = nullptr;
    QWidget* bannerView_ = nullptr;
    ProgressRing* ring_ = nullptr;
    QWidget* ringSpinner_ = nullptr;
    QLabel* statusLabel_ = nullptr;
    QLabel* waitLabel_ = nullptr;
    QLabel* partLabel_ = nullptr;
    QLabel* playLabel_ = nullptr;
};
