#pragma once
// The clip editor's own watermark as working state: the string-keyed map (the
// composite's `wm`, which is also what goes back to the caller), watermark mode, its
// placement and motion edits, and where the picture is drawn over the preview. UI-free.

#include <QRectF>
#include <QString>

#include <functional>

#include "app/models/json_read.h"

struct StudioEditorModel;

class StudioWatermarkEditor {
public:
    explicit StudioWatermarkEditor(StudioEditorModel& model);

    // After every change: rebuild (the watermark never goes to the engine).
    std::function<void()> onChanged;
    std::function<void()> onCloseTool;
    // Watermark mode came on without a picture: open the designer.
    std::function<void()> onOpenBuilder;

    static Json defaults(int canvasW);
    // A key of the map read as a number, or the default when missing or null.
    double num(const char* key, double def) const;
    std::optional<QString> pngPath() const;
    // A PNG path is set and a file is there.
    bool pngExists() const;

    void commit();
    void set(const char* key, const Json& value);
    void setDispScale(double scale);
    void remove();
    void toggleMode();
    // The designer's answer: without a PNG nothing changes.
    void applyBuilderResult(const Json& result);
    // The designer's starting design: the map when it has a PNG.
    std::optional<Json> builderInput() const;
    // Reads the PNG's size into pngW and pngH, only while the map still names that file.
    void loadPngDims();

    // Drag and pinch on the preview (W x H pixels).
    void beginGesture();
    void gestureUpdate(double dxPx, double dyPx, double scaleFactor, double W, double H);

    // Where the picture goes on a W x H preview at the play position.
    QRectF drawnRect(double W, double H) const;
    double opacity() const;
    bool scrolling() const { return num("behavior", 0) == 1; }

private:
    Json& ensure();

    StudioEditorModel& m_;
};
