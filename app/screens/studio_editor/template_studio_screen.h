#pragma once
// The frame studio ("Template editor"): the composite editor for a live frame. Laid out
// wide (preview above a 0.38-high timeline and tool block), tall (the studio editor's
// column) or full-canvas (the preview alone with a tool rail and a minimise button).
// It always ends with "Use in live".

#include "app/screens/studio_editor/studio_editor_screen.h"

class QToolButton;

class TemplateStudioScreen : public StudioEditorScreen {
    Q_OBJECT
public:
    TemplateStudioScreen(StudioData data, int canvasW, int canvasH, std::optional<QString> storedEntryPath = {},
                         QWidget* parent = nullptr);

    enum class Layout { wide, tall, fullCanvas };
    Layout currentLayout() const;
    void setCanvasFull(bool on);
    bool canvasFull() const { return canvasFull_; }
    const std::optional<QString>& storedEntryPath() const { return storedEntryPath_; }

    // "Use in live": the frame clip in the live frames folder, its thumbnail and keyed
    // picture, the boxes and texts as maps, and a stored entry when anything changed.
    QCoro::Task<void> useInLive() override;
    // What decides whether a reopened frame's pictures and entry can be reused.
    static QString pictureSigOf(const QString& fgPath, const Json& chroma);
    static QString planSigOf(const Json& rects, const Json& texts);

protected:
    void layoutSections() override;

private:
    void showFullButtonFace();
    // Full canvas mode lays the open popup over the canvas; the other layouts keep it
    // above the tool strip.
    void placePopup(bool overCanvas);
    static Request requestOf(StudioData data, int canvasW, int canvasH);

    void seedFrame(const StudioData& initial);
    // The hand-over's steps; false when it stopped (the screen went, or a step failed
    // and said so) and the studio stays open.
    QCoro::Task<bool> handOver();
    // The live thumbnail and the keyed picture of the foreground.
    QCoro::Task<bool> makePictures();
    // The foreground as a playable file in the live frames folder ("" without one).
    QCoro::Task<std::optional<QString>> frameClip(bool cuts);

    std::optional<QString> storedEntryPath_;
    std::optional<QString> storedPictureSig_;
    std::optional<QString> storedPlanSig_;
    std::optional<QString> storedThumb_;
    std::optional<QString> storedKeyed_;
    bool canvasFull_ = false;
    QToolButton* fullButton_ = nullptr;
    QWidget* divider_ = nullptr;
};
