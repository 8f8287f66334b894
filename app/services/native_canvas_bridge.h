#pragma once
// The canvas bridge over the native layer canvas: each input, the graphics, texts, the
// band, stickers and the logo are named layers with fixed z values ("input_<i>" 100 + i
// or 250 + i for sticker inputs, "gfx" 300, "text_<i>" 400 + i, "lband" 500,
// "sticker_<id>" 550, "logo" 600). All movement, fading and showing is computed here
// and sent as layer updates; the native side only draws.
//
// Every asynchronous operation remembers the generation it started in and goes on after
// each wait only while that generation is current: initTemplate and dispose raise it,
// so results for an older template or a closed surface are dropped.

#include <qcoro/qcorofwd.h>

#include <QObject>
#include <QRect>
#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <vector>

#include "app/services/canvas_animation.h"
#include "app/services/canvas_bridge.h"

class QTimer;

class NativeCanvasBridge : public QObject, public CanvasBridge {
    Q_OBJECT
public:
    static constexpr int kInputZ = 100;
    static constexpr int kStickerInputZ = 250;
    static constexpr int kGfxZ = 300;
    static constexpr int kTextZ = 400;
    static constexpr int kBandZ = 500;
    static constexpr int kStickerZ = 550;
    static constexpr int kLogoZ = 600;

    explicit NativeCanvasBridge(QObject* parent = nullptr);
    ~NativeCanvasBridge() override;

    // The canvas texture once "start" succeeded; textureIdChanged tells views.
    std::optional<qint64> textureId() const { return textureId_; }
    bool disposed() const { return life_->disposed; }
    int canvasWidth() const { return canvasW_; }
    int canvasHeight() const { return canvasH_; }

    QCoro::Task<void> initTemplate(TemplateModel templ) override;
    void setProjectContext(const QString& projectId, int stepIndex) override;
    void setOutputScale(double, double) override {}
    void setCheckerboard(bool on) override;
    void updateVideoPreview(int inputIndex, std::optional<QByteArray> jpeg, CropMode mode) override;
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
    void setStickerSelected(const QString&) override {}
    void setStickerDragEnabled(bool) override {}
    void setTimestampDragEnabled(bool) override {}
    void clearTimestamp() override;
    void dispose() override;

    // The three timers' work, public so that tests can drive it with their own clock:
    // the 50 ms animation tick, the 250 ms text sequence tick and the 50 ms poll of the
    // graphics clip's clock.
    void tick();
    void sequenceTick();
    QCoro::Task<void> syncTextToGfx();
    bool tickerRunning() const;
    bool gfxTextTimerRunning() const;
    bool sequenceTimerRunning() const;

    // "native_canvas" in the user's private temporary folder, created on demand.
    static QString pngDir();
    // Opaque white for anything that is not "#RGB..", "#AARRGGBB", rgb() or rgba().
    static std::uint32_t cssColor(const QString& text);
    // 100, 200 .. 900 stay; anything else is 700.
    static int weight(int value);
    // A file URL or plain path as a local path (query cut off).
    static QString stripFileUrl(const QString& url);
    // The first frame of a clip as a PNG in pngDir() (reused while the clip's path, size
    // and change time are the same); empty when it cannot be made.
    static QCoro::Task<QString> stillFrame(QString videoPath);

signals:
    void textureIdChanged();

private:
    struct TextSequence;
    struct TextAnim {
        QString name;
        double durationSec = 0.5;
        qint64 startedAt = 0;
    };
    using RenderFn = std::function<QCoro::Task<QString>()>;

    // Shared with the running coroutines: after a wait they read it, never the bridge,
    // because the bridge may have been deleted meanwhile (its destructor disposes it).
    struct Life {
        bool disposed = false;
        int generation = 0;
        bool current(int g) const { return !disposed && g == generation; }
    };
    bool current(int generation) const { return life_->current(generation); }
    QCoro::Task<void> setContentImage(QString id, QString path, QRect box, int z, QString enterAnim = {},
                                      QString fit = QStringLiteral("stretch"), bool visible = true);
    QRect applyShrink(const QRect& r) const;
    void setShrink(int leftW = 0, int bandH = 0, bool bannerTop = false);
    void removeContentLayer(const QString& id);
    QCoro::Task<void> loadGfx(TemplateModel templ, int generation);
    QCoro::Task<void> pushLogo();
    QCoro::Task<void> showBand(CanvasBandPreview band);
    QCoro::Task<void> setVideoPreview(int index, std::optional<QByteArray> jpeg, CropMode mode);
    QCoro::Task<void> addSticker(CanvasSticker sticker);
    QCoro::Task<void> renderTextLayer(int index, RenderFn render, TemplateInput input, QString enterAnim,
                                      std::function<void()> onShown);
    void setSequence(int index, const TemplateInput& input);
    void showSequenceItem(int index, int k);
    void syncSeqTimer();
    void syncGfxTextTimer();
    void showEntering(int index);
    void resetTextState();
    void tickTextAnims();
    void syncTicker();
    QRect stickerRect(const CanvasStickerTimeline& s) const;
    QRect inputBox(int index) const;
    int inputZ(int index) const;
    std::optional<double> aspectOf(const QString& path);
    QString placeholderPath();
    void launch(QCoro::Task<void> task);

    std::optional<qint64> textureId_;
    std::shared_ptr<Life> life_ = std::make_shared<Life>();
    QString projectId_;
    int stepIndex_ = 0;
    std::unique_ptr<TemplateModel> template_;
    int canvasW_ = 1280;
    int canvasH_ = 720;
    std::map<QString, double> aspectCache_;
    QTimer* sequenceTimer_;
    std::map<int, std::unique_ptr<TextSequence>> sequences_;
    QTimer* gfxTextTimer_;
    bool gfxIsVideo_ = false;
    std::set<int> shown_;
    std::set<int> editing_;
    std::vector<int> textOrder_; // text inputs in the order they were recorded
    std::map<int, std::unique_ptr<TemplateInput>> textInputs_;
    double logoX_ = 0.85, logoY_ = 0.15, logoScale_ = 0.15, logoAspect_ = 1;
    bool logoIsImage_ = true;
    QString logoPath_;
    QTimer* bandTimer_;
    std::map<QString, QRect> contentRects_;
    double shrinkSx_ = 1, shrinkSy_ = 1;
    int shrinkLeft_ = 0, shrinkTop_ = 0;
    std::map<QString, CanvasStickerTimeline> stickers_;
    QTimer* ticker_;
    CanvasStopwatch stickerClock_;
    std::map<int, TextAnim> textAnims_;
};
