#pragma once
// The editor's drawing surface: the layers of the selected step (template, media,
// texts, stickers, logo, bands) as the native canvas or the web-page canvas shows them.
// The editor holds at most one bridge and tests for none before every use.
//
// Positions `posX`, `posY` are an item's centre as fractions of the canvas width and
// height, `scale` its width as a fraction of the canvas width, `aspectRatio` height /
// width; URLs are "file://" URLs or plain paths.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QString>

#include <optional>

class TemplateInput;
struct TemplateModel;
enum class CropMode;

// An L-band (a left column `lbandW` wide and a bottom band `lbandH` high, in canvas
// pixels) or, with `lbandW` 0, a banner at the bottom or top edge.
struct CanvasBandPreview {
    bool bannerTop = false;
    int durationMs = 0; // 0 or less: until cleared
    QString imageUrl;
    int lbandH = 0;
    int lbandW = 0;
    bool stretch = false;
};

// One sticker and its timeline (times in seconds).
struct CanvasSticker {
    QString id;
    QString imageUrl;
    double posX = 0.5;
    double posY = 0.5;
    double scale = 0.2;
    QString displayMode = QStringLiteral("default"); // "default" is never animated
    double inDelay = 0;
    double stayTime = 3;
    double repeatTime = 0;
    QString inAnimation = QStringLiteral("none");
    QString outAnimation = QStringLiteral("none");
    double inAnimDuration = 0.5;
    double outAnimDuration = 0.5;
    bool selected = false;
};

class CanvasBridge {
public:
    virtual ~CanvasBridge() = default;

    // Completes when the canvas for this template has started (or failed) with its
    // input placeholders and graphics; every earlier layer is gone.
    virtual QCoro::Task<void> initTemplate(TemplateModel templ) = 0;
    // The project and step whose thumbnail slots may be written.
    virtual void setProjectContext(const QString& projectId, int stepIndex) = 0;
    // Export size / template size.
    virtual void setOutputScale(double scaleX, double scaleY) = 0;
    virtual void setCheckerboard(bool on) = 0;
    // The input's box shows this picture (JPEG bytes), or its placeholder without one.
    virtual void updateVideoPreview(int inputIndex, std::optional<QByteArray> jpeg, CropMode mode) = 0;
    // The input's text box shows `text` in the input's style; `editing` marks the box
    // being typed into.
    virtual void updateTextInput(int inputIndex, const QString& text, const TemplateInput& input, bool editing = false) = 0;
    // The input's text items are shown one after the other.
    virtual void updateTextSequence(int inputIndex, const TemplateInput& input) = 0;
    virtual void restartLayerAnimation(int inputIndex) = 0;
    // Starts every text enter animation from its beginning.
    virtual void restartAnimations() = 0;
    // Completes when the font may be used on the surface.
    virtual QCoro::Task<void> ensureFontInWebview(QString family, bool italic, int weight) = 0;
    // Completes when every text picture the canvas still owes is on disk.
    virtual QCoro::Task<void> flushPendingTextPngs() = 0;

    // The station logo as a picture or clip at a file URL.
    virtual void updateLogo(bool isImage, const QString& url, double aspectRatio, double posX, double posY,
                            double scale) = 0;
    virtual void updateLogoTransform(double posX, double posY, double scale) = 0;
    virtual void clearLogo() = 0;

    // The band picture shows, the content shrinks beside it, and it ends by itself.
    virtual void showLBandItem(const CanvasBandPreview& band) = 0;
    virtual void clearLBandPreview() = 0;

    virtual void updateSticker(const CanvasSticker& sticker) = 0;
    virtual void clearStickers() = 0;
    // Every sticker's timeline starts again from its beginning.
    virtual void previewStickerAnimation(const QString& stickerId) = 0;
    virtual void setStickerSelected(const QString& stickerId) = 0;
    virtual void setStickerDragEnabled(bool on) = 0;
    virtual void setTimestampDragEnabled(bool on) = 0;
    virtual void clearTimestamp() = 0;

    // Releases the surface; nothing waiting on it goes on afterwards.
    virtual void dispose() = 0;
};
