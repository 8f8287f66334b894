#pragma once
// The canvas bridge over the web-page canvas (the page "canvas_preview.html" in a web
// view): every operation becomes one script call on the page objects HostBridge,
// CanvasCompositor or TextPngBridge, with texts as escaped single-quoted literals.
// Thumbnail calls wait until the page has set the template up ("canvas_init_done");
// thumbnails the page cannot load are sent again smaller (192, 128, 96 px wide) and
// then cleared. Fonts the page lacks are sent once each as Base64.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "app/services/canvas_bridge.h"

class WebScriptRunner;

class WebViewBridge : public QObject, public CanvasBridge {
    Q_OBJECT
public:
    static constexpr int kThumbRetryLimit = 3;
    static constexpr int kThumbRetryStepMs = 250; // the wait before retry n is n × this
    static constexpr int kFlushSettleMs = 200;

    // `page` must outlive the bridge or the bridge must be disposed first.
    explicit WebViewBridge(WebScriptRunner* page, QObject* parent = nullptr);
    ~WebViewBridge() override;

    QCoro::Task<void> initTemplate(TemplateModel templ) override;
    void setProjectContext(const QString& projectId, int stepIndex) override;
    void setOutputScale(double scaleX, double scaleY) override;
    void setCheckerboard(bool on) override;
    void updateVideoPreview(int inputIndex, std::optional<QByteArray> bytes, CropMode mode) override;
    void updateTextInput(int inputIndex, const QString& text, const TemplateInput& input, bool editing = false) override;
    void updateTextSequence(int inputIndex, const TemplateInput& input) override;
    void restartLayerAnimation(int inputIndex) override;
    void restartAnimations() override;
    QCoro::Task<void> ensureFontInWebview(QString family, bool italic, int weight) override;
    QCoro::Task<void> flushPendingTextPngs() override;
    void updateLogo(bool isImage, const QString& url, double aspectRatio, double posX, double posY, double scale) override;
    void updateLogoTransform(double posX, double posY, double scale) override;
    void clearLogo() override;
    void showLBandItem(const CanvasBandPreview& band) override;
    void clearLBandPreview() override;
    void updateSticker(const CanvasSticker& sticker) override;
    void clearStickers() override;
    void previewStickerAnimation(const QString& stickerId) override;
    void setStickerSelected(const QString& stickerId) override;
    void setStickerDragEnabled(bool on) override;
    void setTimestampDragEnabled(bool on) override;
    void clearTimestamp() override;
    void dispose() override;

    // Used by the view: the tap-to-play cover and the return of the application.
    void playVideo();
    void reloadVideo();
    // A message the page posted; true for the two the bridge acts on
    // ("canvas_init_done", "thumb_load_failed").
    bool handleJsMessage(const QVariantMap& message);

    bool disposed() const { return disposed_; }
    bool pageReady() const { return pageReady_; }
    double scaleX() const { return scaleX_; }
    double scaleY() const { return scaleY_; }
    int pendingCalls() const { return int(pending_.size()); }

    // ---- the rules, public for tests ----
    // The template map of initTemplate without the graphics URL.
    static QString templateInputsJson(const TemplateModel& templ);
    // The 64-bit FNV-1a hash as the signed value's hexadecimal text, 16 characters.
    static QString shortHash(const QByteArray& bytes);
    // The first frame scaled to 192, 128 or 96 px wide (attempt 1, 2, 3) as a PNG; the
    // given bytes when that fails.
    static QByteArray shrinkBytes(const QByteArray& bytes, int attempt);
    // "rgba(r,g,b,a.aa)" of an ARGB value.
    static QString rgbaText(std::uint32_t argb);
    // Families every page has; never sent.
    static bool isBuiltInFamily(const QString& family);
    // The payload maps of the text calls, as JSON text.
    QString textBoxJson(const TemplateInput& input, bool editing) const;
    QString textItemsJson(const TemplateInput& input) const;
    QString textSequenceBoxJson(const TemplateInput& input) const;

private:
    struct ThumbCacheEntry {
        QByteArray bytes;
        CropMode mode;
    };
    using PageCall = std::function<void()>;

    void call(const QString& script);
    QCoro::Task<void> evaluate(QString script);
    void enqueueOrEval(PageCall call);
    void runPending();
    QCoro::Task<void> sendVideoPreview(int index, std::optional<QByteArray> bytes, CropMode mode, int attempt);
    QCoro::Task<void> handleThumbLoadFailed(int index);
    void sendClearingCall(int index, CropMode mode);
    void sendPictureUrl(int index, const QString& url, const QString& modeName);
    static QString dataUrlOf(const QByteArray& picture);
    static QCoro::Task<void> writeAndSendThumb(QPointer<WebViewBridge> self, int index, QString modeName,
                                               QByteArray picture, QString projectId, int step);
    QCoro::Task<QString> gfxUrl(TemplateModel templ);
    void launch(QCoro::Task<void> task, const char* what);

    WebScriptRunner* page_;
    std::set<QString> loadedFonts_;
    double scaleX_ = 1.0;
    double scaleY_ = 1.0;
    bool disposed_ = false;
    std::optional<QString> projectId_;
    int stepIndex_ = 0;
    bool pageReady_ = false;
    std::vector<PageCall> pending_;
    std::map<int, int> retryCounts_;
    std::map<int, QString> lastHashes_;
    std::map<int, ThumbCacheEntry> thumbCache_;
};
