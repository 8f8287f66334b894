#pragma once
// The full-window page on which one text sticker is made or edited: the sticker canvas
// (3/5 of the width) where the text is typed and shown with its style, and the tabs
// Font, Color, Effects and Canvas (2/5). "Done" renders the canvas to
// "<files>/sticker_png/sticker_<id>_<ms>.png" and closes with the finished sticker; the
// close button, or "Done" on blank text, closes with nothing. When the picture cannot
// be written the page says so and stays open (no sticker without its picture).

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/models/sticker_item.h"
#include "app/screens/sticker_text_builder/sticker_builder_state.h"

class QPushButton;
class QScrollArea;
class StickerBuilderCanvas;
struct FontPickResult;

// What the page opens; tests put fakes in place, reset() restores the real ones.
struct StickerBuilderSeams {
    std::function<QCoro::Task<std::optional<FontPickResult>>(QWidget* parent, QString currentFamily)> pickFont;
    std::function<QCoro::Task<std::optional<QColor>>(QWidget* parent, QColor initial)> pickColor;
    static StickerBuilderSeams& current();
    static void reset();
};

class StickerTextBuilderPage : public QWidget {
    Q_OBJECT
public:
    enum Tab { fontTab = 0, colorTab = 1, effectsTab = 2, canvasTab = 3 };
    // Where the sticker goes. A step's sticker is drawn at its canvas size and keeps its
    // place, size, timing and animations. A live scene's airs what the canvas shows: the
    // drawing as on screen at canvas width / drawn width (0.5..4.0) pixels per drawn
    // pixel, so the PNG follows the window; an edited one keeps its id, place and size
    // and comes back with the default timing and no animations.
    enum class Road { step, live };
    static constexpr int kFocusDelayMs = 400;
    static constexpr int kLiveCaptureWaitMs = 60;
    static constexpr double kMinCaptureRatio = 0.5;
    static constexpr double kMaxCaptureRatio = 4.0;

    explicit StickerTextBuilderPage(std::optional<StickerItem> editing, QWidget* parent = nullptr, Road road = Road::step);
    ~StickerTextBuilderPage() override;

    // Opens the page over `context` (in its navigator, else as a window of its own) and
    // completes with the finished sticker, or nothing.
    static QCoro::Task<std::optional<StickerItem>> open(QWidget* context, std::optional<StickerItem> editing,
                                                        Road road = Road::step);
    Road road() const { return road_; }
    // The live capture's pixels per drawn pixel for a canvas drawn `drawnWidth` wide.
    static double captureRatio(int canvasWidth, double drawnWidth);
    // The picture "Done" writes: the live road's as-drawn capture (null when the canvas
    // is not on screen), else the canvas at its own size.
    QImage capturedImage() const;

    StickerBuilderState& state() { return state_; }
    int activeTab() const { return activeTab_; }
    void setActiveTab(int tab);
    // Redraws the canvas, or rebuilds the panel and redraws (after a panel action).
    void redraw();
    void rebuild();
    void setText(const QString& text);
    StickerBuilderCanvas* canvasView() const { return canvas_; }

    // "Done": blank text closes with nothing; else the canvas is rendered, and the page
    // closes with the sticker once its picture is written.
    QCoro::Task<void> onDone();
    void closeWithoutResult();
    // Writes the canvas as "<files>/sticker_png/sticker_<id>_<ms>.png"; its path, or
    // nothing when it could not be written (logged "[Sticker] capture failed: ...").
    QCoro::Task<std::optional<QString>> captureCanvasPng(QString id);
    QCoro::Task<void> pickFont();
    void pickColor(std::uint32_t current, std::function<void(std::uint32_t)> apply);

    std::optional<StickerItem> result() const { return result_; }
    bool finished() const { return finished_; }

signals:
    void closed();

private:
    QWidget* buildLeft();
    QWidget* buildRight();
    void showPanel();
    QCoro::Task<void> applyStoredFont();
    void finish(std::optional<StickerItem> sticker);

    std::optional<StickerItem> editing_;
    Road road_ = Road::step;
    StickerBuilderState state_;
    int activeTab_ = fontTab;
    StickerBuilderCanvas* canvas_ = nullptr;
    QScrollArea* panelArea_ = nullptr;
    std::vector<QPushButton*> tabs_;
    bool confirming_ = false;
    bool finished_ = false;
    std::optional<StickerItem> result_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
