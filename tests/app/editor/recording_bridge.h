/*
 * Takes the place of a canvas and turns calls into text lines, kept in `calls` in the order they
 * arrive, so a test can check both what was sent and when. The coroutine methods finish without
 * waiting for anything. Font loading and sticker selection leave no line, and several lines drop
 * arguments such as positions. starting() picks lines out by prefix, and lastPicture keeps the
 * picture bytes, of which the line gives only the size.
 */
#pragma once
// A canvas bridge that writes down every call it gets, one line each, e.g.
// "text 1 editing Hello", "sequence 1", "video 0 1234 bytes", "sticker s1 file:///x.png".

#include <qcoro/qcorotask.h>

#include <QStringList>

#include "app/models/crop_data.h"
#include "app/models/template_input.h"
#include "app/models/template_model.h"
#include "app/services/canvas_bridge.h"

namespace editortest {

class RecordingBridge : public CanvasBridge {
public:
    QCoro::Task<void> initTemplate(TemplateModel templ) override
    {
        // A QCoro task starts running when it is called, so the line is recorded even before the
        // caller awaits the result.
        calls << QStringLiteral("init ") + templ.name;
        co_return;
    }
    void setProjectContext(const QString& projectId, int step) override
    {
        calls << QStringLiteral("context %1 %2").arg(projectId).arg(step);
    }
    void setOutputScale(double x, double y) override { calls << QStringLiteral("scale %1 %2").arg(x).arg(y); }
    // A bool is written as a number, so the line reads "checkerboard 1" or "checkerboard 0".
    void setCheckerboard(bool on) override { calls << QStringLiteral("checkerboard %1").arg(on); }
    void updateVideoPreview(int index, std::optional<QByteArray> jpeg, CropMode mode) override
    {
        // An empty optional is stored too: an entry without a picture means it was removed, while
        // a missing key means the index was never updated.
        lastPicture[index] = jpeg;
        calls << QStringLiteral("video %1 %2 %3").arg(index).arg(jpeg ? QStringLiteral("%1 bytes").arg(jpeg->size()) : QStringLiteral("none"), cropModeName(mode));
    }
    void updateTextInput(int index, const QString& text, const TemplateInput&, bool editing) override
    {
        // The last two places are filled in one pass, so a text that itself contains "%3" is kept
        // as typed.
        calls << QStringLiteral("text %1%2 %3").arg(index).arg(editing ? QStringLiteral(" editing") : QString(), text);
    }
    void updateTextSequence(int index, const TemplateInput&) override { calls << QStringLiteral("sequence %1").arg(index); }
    void restartLayerAnimation(int index) override { calls << QStringLiteral("restart %1").arg(index); }
    void restartAnimations() override { calls << QStringLiteral("restart"); }
    QCoro::Task<void> ensureFontInWebview(QString, bool, int) override { co_return; }
    QCoro::Task<void> flushPendingTextPngs() override
    {
        calls << QStringLiteral("flush");
        co_return;
    }
    void updateLogo(bool isImage, const QString& url, double, double, double, double) override
    {
        calls << (QStringLiteral("update ") + (isImage ? QStringLiteral("image ") : QStringLiteral("clip ")) + url);
    }
    void updateLogoTransform(double, double, double) override { calls << QStringLiteral("logo move"); }
    void clearLogo() override { calls << QStringLiteral("clear"); }
    void showLBandItem(const CanvasBandPreview&) override { calls << QStringLiteral("band"); }
    void clearLBandPreview() override { calls << QStringLiteral("clear band"); }
    // One pass here as well, which keeps escapes such as "%20" in the address intact.
    void updateSticker(const CanvasSticker& s) override { calls << QStringLiteral("sticker %1 %2").arg(s.id, s.imageUrl); }
    void clearStickers() override { calls << QStringLiteral("clear stickers"); }
    void previewStickerAnimation(const QString& id) override { calls << QStringLiteral("preview sticker ") + id; }
    void setStickerSelected(const QString&) override {}
    void setStickerDragEnabled(bool on) override { calls << QStringLiteral("drag stickers %1").arg(on); }
    void setTimestampDragEnabled(bool on) override { calls << QStringLiteral("timestamp drag %1").arg(on); }
    void clearTimestamp() override { calls << QStringLiteral("clear timestamp"); }
    void dispose() override { calls << QStringLiteral("dispose"); }

    // The calls that start with `prefix`.
    QStringList starting(const QString& prefix) const
    {
        // Matches by prefix only: "clear" also returns "clear band" and "clear stickers", and
        // "restart" also returns "restart 1".
        QStringList out;
        for (const QString& c : calls)
            if (c.startsWith(prefix))
                out << c;
        return out;
    }

    QStringList calls;
    std::map<int, std::optional<QByteArray>> lastPicture;
};

} // namespace editortest
