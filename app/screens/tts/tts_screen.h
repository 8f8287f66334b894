#pragma once
// The editor's voice-over page of the voices installed on this computer: a language
// (named in words), one of its voices, speed and pitch, a text, a preview spoken aloud,
// and "Generate", which writes the text to one WAV file. The page closes with that
// file's path, or with nothing when the user leaves it.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/services/tts_service.h"

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QSlider;

class TtsScreen : public QWidget {
    Q_OBJECT
public:
    explicit TtsScreen(QWidget* parent = nullptr);
    ~TtsScreen() override;

    // Opens the page over `context` (a new page of its navigator, else over its window)
    // and completes with the generated file's path, or nothing.
    static QCoro::Task<std::optional<QString>> open(QWidget* context);

    // What the page shows, for the tests and the screenshots.
    bool isLoading() const { return loading_; }
    bool isAvailable() const { return available_; }
    bool isPreviewing() const { return previewing_; }
    bool isGenerating() const { return generating_; }
    const QStringList& languages() const { return languages_; }
    const std::vector<TtsSystemVoice>& voices() const { return voices_; }
    QComboBox* languageBox() const { return languageBox_; }
    QComboBox* voiceBox() const { return voiceBox_; }
    QPlainTextEdit* textBox() const { return textBox_; }
    QPushButton* previewButton() const { return previewButton_; }
    QPushButton* generateButton() const { return generateButton_; }
    QLabel* statusLabel() const { return status_; }
    const std::optional<QString>& result() const { return result_; }
    bool isClosed() const { return closed_; }
    // Completes once the opening work has finished.
    QCoro::Task<void> opened();

    // Leaves the page with nothing (back navigation).
    void leave();

signals:
    void finished();
    void openingDone();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QCoro::Task<void> initialise();
    QCoro::Task<void> chooseLanguage(QString code);
    QCoro::Task<void> chooseVoice(int index);
    QCoro::Task<void> togglePreview();
    QCoro::Task<void> generate();
    QCoro::Task<void> storeRate(double rate);
    QCoro::Task<void> storePitch(double pitch);
    QCoro::Task<void> showFailure();
    void buildFrame();
    void refresh();
    void close(std::optional<QString> result);

    bool loading_ = true;
    bool available_ = false;
    bool previewing_ = false;
    bool generating_ = false;
    bool closed_ = false;
    bool filling_ = false; // the drop-downs are being filled, not chosen by the user
    QStringList languages_;
    QString language_;
    std::vector<TtsSystemVoice> voices_;
    std::optional<QString> result_;

    QComboBox* languageBox_ = nullptr;
    QComboBox* voiceBox_ = nullptr;
    QSlider* rateSlider_ = nullptr;
    QSlider* pitchSlider_ = nullptr;
    QPlainTextEdit* textBox_ = nullptr;
    QPushButton* previewButton_ = nullptr;
    QPushButton* generateButton_ = nullptr;
    QLabel* status_ = nullptr;
    QLabel* empty_ = nullptr;
    QWidget* form_ = nullptr;
};
