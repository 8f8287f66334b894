#pragma once
// The editor's drawing surface: the layers of the selected step (template, media,
// texts, stickers, logo, bands) as the native canvas or the web-page canvas shows them.
// The editor holds at most one bridge and tests for none before every use.

#include <qcoro/qcorofwd.h>

#include <QString>

class CanvasBridge {
public:
    virtual ~CanvasBridge() = default;

    // The station logo as a picture or clip at a file URL, centred at (posX, posY)
    // fractions of the canvas, `scale` of its width.
    virtual void updateLogo(bool isImage, const QString& url, double aspectRatio, double posX, double posY,
                            double scale) = 0;
    virtual void clearLogo() = 0;
    // Starts the text and sticker animations from their beginning.
    virtual void restartAnimations() = 0;
    // Completes when every text picture the canvas still owes is on disk.
    virtual QCoro::Task<void> flushPendingTextPngs() = 0;
};
