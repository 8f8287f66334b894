#pragma once

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

#include "app/models/studio_data.h"

class QLabel;
class QMediaPlayer;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTimer;
class QVideoWidget;

// The administrator's builder of a template's colour clip: the graphics file (a video
// with transparency) laid over a solid key colour into an H.264 MP4, the key tuned in
// the studio editor, then the clip and its key settings uploaded. Full mode (no quick
// colour) previews the graphics and lets the administrator pick the colour and build;
// quick mode builds at once with the given colour and goes on to the studio.
// Closes with true after a successful save.
//
// ffmpeg runs take argument lists in the screen's own run group and count only when
// they exit 0 with a non-empty file under a temporary name. Leaving the screen stops
// its runs and starts no later step. Work files other than the built clips live in
// the private temporary folder. The backend decides whether the user may save.
class AdminGfxChromaScreen : public QWidget {
    Q_OBJECT
public:
    struct Args {
        qint64 templateId = 0;
        QString gfxPath;
        QString templateName;
        int width = 0;
        int height = 0;
        std::optional<quint32> quickColour; // 0xRRGGBB; present: quick mode
        QString cachedFile;
    };
    struct Limits {
        int downloadMs = 90000;
        int giveUpMs = 45000;
        int probeMs = 20000;
    };

    explicit AdminGfxChromaScreen(Args args, QWidget* parent = nullptr);
    ~AdminGfxChromaScreen() override;

    bool quickMode() const { return args_.quickColour.has_value(); }
    bool fetching() const { return fetching_; }
    bool building() const { return building_; }
    double buildProgress() const { return buildProgress_; }
    QString localFile() const { return localFile_; }
    QString builtFile() const { return builtFile_; }
    QByteArray builtThumbnail() const { return builtThumbnail_; }
    QString errorText() const { return error_; }
    quint32 keyColour() const { return keyColour_; }
    QMediaPlayer* player() const { return player_; }
    quint64 runGroup() const { return group_; }

    QPushButton* buildButton() const { return buildButton_; }
    QPushButton* openFolderButton() const { return openFolder_; }
    QPushButton* nextButton() const { return next_; }
    void chooseColour(quint32 rgb);

    // {"color":"#rrggbb","threshold":…,"softness":…,"spill":…}.
    static QString chromaJson(const StudioChroma& chroma);
    // "0x" + six upper-case hex digits, as the colour plate takes it.
    static QString plateColour(quint32 rgb);
    // The 28-pixel grey checkerboard as PNG in the private temporary folder.
    static QString makeCheckerboardPng(int width, int height, qint64 templateId);

    static void setLimitsForTesting(const Limits& limits);
    static Limits limits();

signals:
    void finished(bool result);

private:
    void buildFullMode();
    void buildQuickMode();
    void refresh();
    void finish(bool result);
    void load();
    void runQuick();
    void buildClip();
    void openStudio();
    QCoro::Task<bool> prepareLocalGfx();
    QCoro::Task<void> buildClipTask();
    QCoro::Task<bool> openStudioTask();
    QCoro::Task<void> saveToServer(StudioChroma chroma);
    void startPlayer();
    void releasePlayer();
    void openBuiltFolder();

    Args args_;
    quint64 group_;
    QString localFile_;
    int probedWidth_ = 0;
    int probedHeight_ = 0;
    double probedDuration_ = 0;
    quint32 keyColour_ = 0x00FF00;
    bool fetching_ = true;
    int fetchPercent_ = 0;
    bool building_ = false;
    double buildProgress_ = 0;
    QString builtFile_;
    QByteArray builtThumbnail_;
    QString error_;
    quint64 loadRound_ = 0;

    QTimer* giveUp_ = nullptr;
    QMediaPlayer* player_ = nullptr;
    QVideoWidget* video_ = nullptr;

    QStackedWidget* previewStack_ = nullptr;
    QLabel* fetchText_ = nullptr;
    QWidget* previewBox_ = nullptr;
    QPushButton* buildButton_ = nullptr;
    QProgressBar* buildBar_ = nullptr;
    QLabel* errorLabel_ = nullptr;
    QWidget* builtSection_ = nullptr;
    QLabel* builtPicture_ = nullptr;
    QLabel* builtPath_ = nullptr;
    QPushButton* openFolder_ = nullptr;
    QPushButton* next_ = nullptr;
    std::vector<std::pair<quint32, QRadioButton*>> colourChoices_;
    QLabel* quickText_ = nullptr;
    QWidget* quickError_ = nullptr;
    QLabel* quickErrorText_ = nullptr;
    QWidget* quickSpinner_ = nullptr;
};
