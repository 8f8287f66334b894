#pragma once
// Re-sends the selected step to the canvas bridge: whenever the canvas becomes ready or
// the step's template was (re)loaded into it, every text, media picture and sticker of
// the step goes again; the bridge keeps no copy of the project.
//
// Each restore starts a new step generation: a thumbnail or text whose work finishes
// after another step was restored belongs to the old step and is not sent.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

class CanvasBridge;
class EditorScreen;
struct StickerItem;

class EditorCanvasSync {
public:
    explicit EditorCanvasSync(EditorScreen& screen);

    void onBridgeReady(CanvasBridge* bridge);
    void applyBridgeOutputScale();
    void restoreCanvasData();
    // After a step switch: the step's template goes into the bridge, then every layer.
    QCoro::Task<void> reloadTemplate();
    QCoro::Task<void> sendTextUpdate(int index);
    QCoro::Task<void> regenerateVideoThumbnail(int index);
    void sendVideoPreviewUpdate(int index);
    void syncStickersToCanvas();
    QCoro::Task<void> precomputeStickerAspects();
    double stickerAspectFor(const StickerItem& sticker) const;

    int generation() const { return generation_; }
    // The picture a sticker is drawn from, when its file is there.
    static std::optional<QString> stickerPicture(const StickerItem& sticker);

private:
    EditorScreen& screen_;
    int generation_ = 0;
};
