#pragma once
// The full-screen image reel editor: a live preview of the reel drawn by the native
// engine, a transport, the timeline and an animation sidebar. Done renders the reel
// into the saved reels library and hands the video back; Cancel leaves with nothing.

#include <QPointF>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/models/image_reel_data.h"
#include "app/services/reel_library_export.h"

struct ReelSettingsResult;
struct VideoFileItem;

class ImageReelEditorScreen : public QWidget {
    Q_OBJECT
public:
    struct Options {
        QStringList initialImagePaths;
        std::optional<ImageReelData> initialReel;
        QString existingReelId;   // empty for a new reel
        QString existingReelName; // may be empty on its own
        int outputWidth = 1280;
        int outputHeight = 720;
        // Asks "Per-image duration" first for a new reel (off in tests and tools that
        // pass durations of their own).
        bool askInitialDuration = true;
        // Milliseconds for grouping wheel steps into one undo step; a steady clock by
        // default (tests pass their own).
        std::function<qint64()> clockMs;
    };
    static constexpr int kHistoryLimit = 50;
    static constexpr int kWideFrom = 1000;

    explicit ImageReelEditorScreen(Options options, QWidget* parent = nullptr);
    ~ImageReelEditorScreen() override;

    // Called once when the editor leaves: with a result after a successful export,
    // without one on Cancel.
    std::function<void(std::optional<ReelEditorResult>)> onFinished;

    // m:ss.s, rounded to tenths before it is split; negative or NaN counts as 0.
    static QString formatTime(double seconds);

    const ImageReelData& reel() const;
    int selectedIndex() const;
    int activeKeyframe() const;
    double positionSec() const;
    bool hasPreview() const; // an engine texture is shown
    bool animationChosen(const QString& path) const;
    // Reel times of the selected picture's keyframes (empty unless it plays its own).
    std::vector<double> selectedImageKeyframeTimes() const;
    int undoDepth() const;
    int redoDepth() const;
    bool isWide() const;
    // Records the current reel before a change (the history keeps 50 entries).
    void pushHistory();

    // Motion of the selected picture, as the sidebar, preset bar and keys drive it.
    void selectImage(int index); // selects, seeks to its start, offers the effect picker once
    void setPresetOfSelected(ReelAnimationPreset preset);
    void addKeyframe();
    void removeActiveKeyframe();
    void deleteKeyframeAt(int index);
    void clearKeyframes();
    void nextKeyframe();
    void prevKeyframe();
    void applyAnimationToAll();
    // Direct manipulation on the preview; points are fractions of the preview frame.
    void zoomAt(QPointF frameFraction, double factor);
    void beginPan(QPointF frameFraction);
    void updatePan(double pinch, QPointF frameFraction);
    void endPan();

    // The picture list, as the timeline and the app bar change it.
    void setDurationOf(int index, double seconds);
    void reorderImage(int from, int to);
    void moveSelectedImageBy(int step);
    void deleteImage(int index);
    void setTransitionAt(int boundary, ReelTransition transition);
    void applyTransitionToAll(ReelTransition transition);
    void addPickedMedia(const std::vector<VideoFileItem>& items);
    // A "Reel Settings" answer as one undoable step.
    void applySettings(const ReelSettingsResult& result);
    void undo();
    void redo();
    void onDone();
    void onCancel();

signals:
    // Emitted once as the editor leaves, after onFinished.
    void left();

protected:
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
