#pragma once
// The full-screen audio editor. Trim mode keeps one selection of the file; split mode
// shows the file as a waveform that is split at the cursor into regions, whose deleted
// regions vanish from the waveform and from playback. "Done" writes the kept audio to a
// new file and closes with its path (or the input path when nothing changed); closing
// any other way gives nothing. Closing during a load or an export stops its ffmpeg run
// and leaves no file behind.

#include <qcoro/qcorofwd.h>

#include <QColor>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/services/ffmpeg_service.h"
#include "app/widgets/audio_editor_sheet/audio_editor_player.h"
#include "app/widgets/audio_editor_sheet/audio_editor_result.h"
#include "app/widgets/audio_editor_sheet/audio_editor_state.h"

class ActionChip;
class AudioEditorPlayback;
class ControlBtn;
class ContextBtn;
class PlayheadMarker;
class ProgressRing;
class QDialog;
class QFrame;
class QLabel;
class QPushButton;
class QSlider;
class QStackedWidget;
class QToolButton;
class Spinner;
class TrimRangeSlider;
class WaveformView;

class AudioEditorSheet : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxContentWidth = 700;

    struct Options {
        QString filePath;
        QColor accentColor;
        QString title;
        // The player the editor plays through (the application's own when empty).
        AudioEditorPlayer::Factory players;
    };

    explicit AudioEditorSheet(Options options, QWidget* parent = nullptr);
    ~AudioEditorSheet() override;

    // Pushes the editor over `from`'s page stack (or opens it as its own window when
    // there is none) and completes when it closes.
    static QCoro::Task<std::optional<AudioEditorResult>> open(QWidget* from, QString filePath, QColor accentColor,
                                                              QString title);

    // Called once when the editor closes: with a result after "Done", else without.
    std::function<void(std::optional<AudioEditorResult>)> onFinished;

    // What the editor shows and holds, for screens and tests.
    bool isLoading() const { return loading_; }
    const QString& error() const { return error_; }
    bool isProcessing() const { return processing_; }
    double progress() const { return progress_; }
    bool isOpen() const { return !finished_; }
    AudioEditorState& state() { return state_; }
    AudioEditorPlayback& playback() { return *playback_; }
    WaveformView* waveformView() const { return waveform_; }
    QWidget* contextMenu() const { return menu_; }

    // The editor's actions, as its controls run them.
    void switchMode(AudioEditorState::Mode to);
    void splitAtCursor();
    void deleteAtCursor();
    // The waveform menu's entries: they act where the menu was opened.
    void splitAtMenu();
    void deleteAtMenu();
    void undoDelete();
    void skipToStart();
    void skipToEnd();
    void togglePlay();
    void setZoom(double pps);
    // Puts the cursor on a file time (as a tap or the skip buttons do, without playing).
    void setCursorSec(double seconds);
    // Opens the Start or End dialog (not modal); "Set" applies the typed seconds.
    QDialog* openTrimFieldDialog(bool start);
    // "Done": writes the kept audio (or hands back the input when nothing changed).
    QCoro::Task<void> processAndReturn();
    void close(); // the X button: no result

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

signals:
    void finished();

private:
    void showDeleteOutcome(AudioRegionModel::DeleteOutcome outcome);
    QCoro::Task<void> loadWaveform();
    void finish(std::optional<AudioEditorResult> result);
    void notice(const QString& text, int ms);
    void refresh();
    void refreshWaveform();
    void refreshZoom();
    void refreshTrim();
    void placeContextMenu();
    void stopPlayback();

    QWidget* buildTopBar();
    QWidget* buildLoading();
    QWidget* buildError();
    QWidget* buildProcessing();
    QWidget* buildEditor();
    QWidget* buildTabs();
    QWidget* buildTrimBox();
    QWidget* buildPlaybackRow();
    QWidget* buildChips();
    void connectWaveformGestures();

    Options options_;
    AudioEditorState state_;
    std::unique_ptr<AudioEditorPlayback> playback_;
    bool loading_ = true;
    QString error_;
    bool processing_ = false;
    double progress_ = 0;
    bool finished_ = false;
    bool refreshing_ = false;
    int styledMode_ = -1;
    FFmpegService::Group loadGroup_;
    FFmpegService::Group exportGroup_ = 0;

    QToolButton* closeButton_ = nullptr;
    QToolButton* undoButton_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QWidget* loadingView_ = nullptr;
    QWidget* errorView_ = nullptr;
    QLabel* errorText_ = nullptr;
    QWidget* processingView_ = nullptr;
    ProgressRing* ring_ = nullptr;
    QLabel* processingLength_ = nullptr;
    QWidget* editorView_ = nullptr;
    QPushButton* trimTab_ = nullptr;
    QPushButton* splitTab_ = nullptr;
    QFrame* trimBox_ = nullptr;
    QLabel* selectedLine_ = nullptr;
    QPushButton* startField_ = nullptr;
    QPushButton* endField_ = nullptr;
    TrimRangeSlider* slider_ = nullptr;
    PlayheadMarker* marker_ = nullptr;
    QLabel* cursorLine_ = nullptr;
    QLabel* lengthBadge_ = nullptr;
    QWidget* waveformBox_ = nullptr;
    WaveformView* waveform_ = nullptr;
    QWidget* menu_ = nullptr;
    QWidget* zoomRow_ = nullptr;
    QSlider* zoomSlider_ = nullptr;
    QLabel* zoomLabel_ = nullptr;
    QWidget* playButton_ = nullptr;
    QWidget* chips_ = nullptr;
};
