/*
 * Shows a template on a web page, with covers and input badges laid over it. initEnvironment tries
 * until the web environment is ready, then createPage loads the page, whose "ready" message makes
 * onReady build the bridge and send the template. Page messages arrive in onJsMessage, which hands
 * them to the current bridge before acting on them itself. `environmentReady_`, `unavailable_`,
 * `pageReady_` and `tapToPlay_` decide what is visible; syncCovers turns them into widget
 * visibility and has to run after they change.
 */
#include "app/widgets/canvas_preview.h"

#include "app/models/template_model.h"
#include "app/utils/app_logger.h"
#include "app/services/webview_bridge.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/native_canvas_edit_overlay.h"
#include "app/widgets/spinner.h"
#include "app/widgets/web_page_view.h"

#include <QGuiApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {

const QString kCanvasPreviewTag = QStringLiteral("CanvasPreview");

// One factory shared by every preview, made at first use. While it is empty, initEnvironment falls
// back to the default below.
CanvasPreview::EnvironmentFactory& canvasPreviewEnvironmentFactory()
{
    static CanvasPreview::EnvironmentFactory factory;
    return factory;
}

// Follows the factory's convention: an empty string means ready, any other text is the error to
// log.
QString canvasPreviewDefaultEnvironment()
{
    return WebPageView::sharedProfile() ? QString() : QStringLiteral("the private web data folder cannot be made");
}

// The log form of a page message: a picture sent back as a data URL shows its length only.
QString canvasPreviewLogText(QVariantMap message)
{
    // `message` is a copy, so shortening the picture here leaves the caller's map whole. A data
    // URL of 5000 characters is logged as "<5000 chars>".
    const auto it = message.find(QStringLiteral("dataUrl"));
    if (it != message.end())
        *it = QStringLiteral("<%1 chars>").arg(it->toString().size());
    QStringList parts;
    for (auto i = message.cbegin(); i != message.cend(); ++i)
        parts << i.key() + QStringLiteral(": ") + i.value().toString();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// A missing key, text that is no number, NaN and infinity all give 0, so the callbacks get finite
// positions but cannot tell a missing one from a real 0.
double canvasPreviewNumber(const QVariantMap& message, const char* key)
{
    bool ok = false;
    const double value = message.value(QLatin1String(key)).toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// A black cover, fully or partly opaque, with its content centred.
class CanvasPreviewCover : public QWidget {
public:
    CanvasPreviewCover(int alpha, QWidget* parent) : QWidget(parent), alpha_(alpha)
    {
        auto* column = new QVBoxLayout(this);
        column->setAlignment(Qt::AlignCenter);
        column->setSpacing(8);
    }
    // The cast holds because the constructor installs a QVBoxLayout; the cover must not be given
    // another kind of layout.
    QVBoxLayout* column() const { return static_cast<QVBoxLayout*>(layout()); }
    std::function<void()> onTap;

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor(0, 0, 0, alpha_)); }
    void mousePressEvent(QMouseEvent* event) override
    {
        // With a handler the press ends here. Without one QWidget ignores it, and it goes on to
        // the parent.
        if (onTap) {
            onTap();
            event->accept();
            return;
        }
        QWidget::mousePressEvent(event);
    }

private:
    int alpha_;
};

// The shapes are fractions of `size`, so one drawing serves any size. At 56 the ring's pen is 56 /
// 14 = 4 px wide; the ring is inset by 6 % of the size, more than half the pen, so its stroke is
// not cut off at the edge.
QPixmap canvasPreviewIcon(int size, bool play)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    if (play) {
        p.setPen(QPen(Qt::white, size / 14.0));
        p.drawEllipse(QRectF(size * 0.06, size * 0.06, size * 0.88, size * 0.88));
        QPainterPath triangle;
        triangle.moveTo(size * 0.4, size * 0.3);
        triangle.lineTo(size * 0.72, size * 0.5);
        triangle.lineTo(size * 0.4, size * 0.7);
        triangle.closeSubpath();
        p.fillPath(triangle, Qt::white);
    } else { // a globe crossed out: the web canvas is off
        p.setPen(QPen(QColor(255, 255, 255, 150), size / 16.0));
        p.drawEllipse(QRectF(size * 0.15, size * 0.15, size * 0.7, size * 0.7));
        p.drawEllipse(QRectF(size * 0.35, size * 0.15, size * 0.3, size * 0.7));
        p.drawLine(QPointF(size * 0.15, size * 0.5), QPointF(size * 0.85, size * 0.5));
        p.drawLine(QPointF(size * 0.1, size * 0.1), QPointF(size * 0.9, size * 0.9));
    }
    return pixmap;
}

} // namespace

// The factory is read at each attempt, so a new one also counts for the next attempt of previews
// that already exist.
void CanvasPreview::setEnvironmentFactoryForTesting(EnvironmentFactory factory)
{
    canvasPreviewEnvironmentFactory() = std::move(factory);
}

QUrl CanvasPreview::pageUrl() { return WebPageView::pageUrl(QStringLiteral("canvas_preview.html")); }

// The covers and the badges must exist before syncCovers runs, since it uses them unchecked.
// initEnvironment comes last because its first attempt runs at once and may already create the
// page within this constructor.
CanvasPreview::CanvasPreview(const TemplateModel& templ, Actions actions, std::optional<int> selectedInput, QWidget* parent)
    : QWidget(parent), template_(std::make_unique<TemplateModel>(templ)), actions_(std::move(actions)), selected_(selectedInput)
{
    setObjectName(QStringLiteral("canvas-preview"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#canvas-preview { background: black; }"));

    auto* cover = new CanvasPreviewCover(255, this);
    cover->column()->addWidget(new Spinner(24, 2, cover), 0, Qt::AlignCenter);
    cover_ = cover;

    // Partly opaque, int(0.54 * 255) = 137, so the page shows through behind the play offer; the
    // other two covers are fully black.
    auto* play = new CanvasPreviewCover(int(0.54 * 255), this);
    play->setObjectName(QStringLiteral("canvas-preview-play"));
    auto* playIcon = new QLabel(play);
    playIcon->setPixmap(canvasPreviewIcon(56, true));
    play->column()->addWidget(playIcon, 0, Qt::AlignCenter);
    auto* playText = new QLabel(QStringLiteral("Tap to Play GFX Preview"), play);
    playText->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
    play->column()->addWidget(playText, 0, Qt::AlignCenter);
    play->onTap = [this] { tapPlay(); };
    playCover_ = play;

    auto* panel = new CanvasPreviewCover(255, this);
    panel->setObjectName(QStringLiteral("canvas-preview-unavailable"));
    auto* offIcon = new QLabel(panel);
    offIcon->setPixmap(canvasPreviewIcon(36, false));
    panel->column()->addWidget(offIcon, 0, Qt::AlignCenter);
    auto* offText = new QLabel(QStringLiteral("Canvas preview unavailable"), panel);
    offText->setStyleSheet(QStringLiteral("color: rgba(255,255,255,150); font-size: 12px;"));
    panel->column()->addWidget(offText, 0, Qt::AlignCenter);
    auto* retryButton = new QPushButton(QStringLiteral("Retry"), panel);
    retryButton->setObjectName(QStringLiteral("canvas-preview-retry"));
    retryButton->setFlat(true);
    retryButton->setProperty("variant", "text");
    retryButton->setStyleSheet(QStringLiteral("color: #b39ddb;"));
    connect(retryButton, &QPushButton::clicked, this, [this] { retry(); });
    panel->column()->addWidget(retryButton, 0, Qt::AlignCenter);
    unavailablePanel_ = panel;

    badges_ = new NativeCanvasEditOverlay(
        [this](int index) {
            if (actions_.select)
                actions_.select(index);
        },
        this);

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &CanvasPreview::onApplicationStateChanged);
    setGraphicsFlags();
    tapToPlay_ = false;
    stillGraphics_ = false;
    syncCovers();
    initEnvironment(1);
}

CanvasPreview::~CanvasPreview()
{
    // Stops the bridge's retries and timers while this object is still whole; child objects are
    // deleted only later, in the base class destructors.
    if (bridge_)
        bridge_->dispose();
    disconnect(qGuiApp, nullptr, this, nullptr);
}

// ---------------------------------------------------------------- environment and page

void CanvasPreview::initEnvironment(int attempt)
{
    // Remembers which run this attempt belongs to. retry() raises the counter, so a timer left
    // from an earlier run finds another number and does nothing, and two chains of attempts cannot
    // go on side by side.
    const int run = environmentRun_;
    const EnvironmentFactory& factory = canvasPreviewEnvironmentFactory();
    const QString error = factory ? factory() : canvasPreviewDefaultEnvironment();
    if (error.isEmpty()) {
        AppLogger::info(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] WebViewEnvironment created (attempt %1)").arg(attempt));
        environmentReady_ = true;
        createPage();
        syncCovers();
        return;
    }
    AppLogger::warn(kCanvasPreviewTag,
                    QStringLiteral("[CanvasPreview] WebViewEnvironment init error (attempt %1): %2").arg(attempt).arg(error));
    if (attempt >= kEnvironmentAttempts) {
        unavailable_ = true;
        // Set on failure too: it means that the attempts are over. syncCovers would otherwise keep
        // the loading cover up and not show the unavailable panel.
        environmentReady_ = true;
        syncCovers();
        return;
    }
    // The wait grows with the attempt: one step after the first failure, two after the second.
    // With `this` as context the timer is dropped when the view is destroyed.
    QTimer::singleShot(attempt * kEnvironmentRetryStepMs, this, [this, run, attempt] {
        if (run == environmentRun_)
            initEnvironment(attempt + 1);
    });
}

// Starts from nothing, as after construction. The old page has to be let go and `page_` cleared,
// because createPage keeps a page that is already there and would load nothing.
void CanvasPreview::retry()
{
    ++environmentRun_;
    unavailable_ = false;
    environmentReady_ = false;
    pageReady_ = false;
    if (page_) {
        page_->hide();
        page_->deleteLater();
        page_ = nullptr;
    }
    syncCovers();
    initEnvironment(1);
}

void CanvasPreview::createPage()
{
    if (page_)
        return;
    page_ = new WebPageView(this);
    // Puts the page under the covers and badges, which were made before it and would otherwise lie
    // below.
    page_->lower();
    connect(page_, &WebPageView::messageReceived, this, &CanvasPreview::onJsMessage);
    connect(page_, &WebPageView::consoleMessage, this, [](const QString& message, int, const QString&) {
        AppLogger::info(kCanvasPreviewTag, QStringLiteral("[WebView Console] ") + message);
    });
    connect(page_, &WebPageView::loadFinished, this, [this](bool ok, const QUrl& url) {
        if (!ok) {
            AppLogger::warn(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] WebResource error: load failed ") + url.toString());
            return;
        }
        AppLogger::info(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] Page loaded: ") + url.toString());
        // Qt's web view takes its mouse input through an inner widget, its focus proxy, so a
        // filter on the view itself would miss the presses. The proxy is looked up after each
        // successful load, and one already being watched is left alone.
        if (QWidget* proxy = page_->viewWidget()->focusProxy(); proxy && proxy != tapSource_) {
            tapSource_ = proxy;
            proxy->installEventFilter(this);
        }
    });
    connect(page_, &WebPageView::pageCrashed, this, [this](const QString& reason) {
        AppLogger::warn(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] web view failed: ") + reason);
        // A crash ends in the same panel as a failed environment; its Retry button then builds a
        // new page.
        unavailable_ = true;
        pageReady_ = false;
        syncCovers();
    });
    // Covers a "ready" message that got lost: the script asks the page to signal again, at the
    // listed delays in milliseconds, and the condition holds only until onReady has set
    // `pageReady_`.
    page_->setReadyProbes(
        {200, 500, 1000, 2000}, QStringLiteral("_signalReady && _signalReady();"), [this] { return !pageReady_; },
        [](int ms) {
            AppLogger::info(kCanvasPreviewTag,
                            QStringLiteral("[CanvasPreview] JS ready not received after %1ms, retrying...").arg(ms));
        });
    // resizeEvent reaches the page only at the next resize, so a page made in a view that already
    // has its size must be given it here.
    page_->setGeometry(rect());
    page_->show();
    loadHtml();
}

void CanvasPreview::loadHtml()
{
    AppLogger::info(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] Loading ") + pageUrl().toString());
    page_->load(pageUrl());
}

// At most one of the two flags is set: a still picture sets `stillGraphics_`, a video sets
// `tapToPlay_`, and a template without a graphics path clears both.
void CanvasPreview::setGraphicsFlags()
{
    const bool hasGfx = !template_->gfxPath().isEmpty();
    stillGraphics_ = hasGfx && !template_->json.isVideo;
    tapToPlay_ = hasGfx && template_->json.isVideo;
}

void CanvasPreview::onReady()
{
    if (!page_)
        return;
    // A page that says "ready" again has started over: the earlier bridge stops for good
    // (its retries and timers included) and stays only as long as this view, for callers
    // that still hold it.
    if (bridge_)
        bridge_->dispose();
    bridge_ = new WebViewBridge(page_, this);
    // Started but not awaited: `pageReady_` is set and the bridge handed out below without waiting
    // for the template to be sent in full.
    runReported(bridge_->initTemplate(*template_), nullptr, "[CanvasPreview]");
    pageReady_ = true;
    // Worked out anew because a page that has started over plays nothing yet, so a video offers
    // the tap again.
    setGraphicsFlags();
    syncCovers();
    // Called last, so a caller that acts on the bridge right away finds the flags and covers up to
    // date.
    if (actions_.bridgeReady)
        actions_.bridgeReady(bridge_);
}

// ---------------------------------------------------------------- messages

void CanvasPreview::onJsMessage(const QVariantMap& message)
{
    AppLogger::info(kCanvasPreviewTag, QStringLiteral("[WebView] ") + canvasPreviewLogText(message));
    // For a repeated "ready" this is still the earlier bridge; onReady replaces it only
    // afterwards.
    if (bridge_)
        bridge_->handleJsMessage(message);
    const QString type = message.value(QStringLiteral("type")).toString();
    const bool videoGfx = !template_->gfxPath().isEmpty() && template_->json.isVideo;
    if (type == QLatin1String("ready")) {
        onReady();
    } else if (type == QLatin1String("video_playing")) {
        tapToPlay_ = false;
        syncCovers();
    } else if (type == QLatin1String("gfx_image_ready")) {
        tapToPlay_ = false;
        // The page shows a picture now, whatever the template says; this also keeps
        // onApplicationStateChanged from reloading it as a video.
        stillGraphics_ = true;
        syncCovers();
    } else if (type == QLatin1String("video_blocked") || type == QLatin1String("video_error")
               || type == QLatin1String("video_timeout")) {
        // Only a template with video graphics goes back to the play offer. For a still picture or
        // none the message is just logged and passed to the bridge.
        if (videoGfx) {
            tapToPlay_ = true;
            syncCovers();
        }
    } else if (type == QLatin1String("sticker_moved")) {
        if (actions_.stickerMoved)
            actions_.stickerMoved(message.value(QStringLiteral("id")).toString(), canvasPreviewNumber(message, "posX"),
                                  canvasPreviewNumber(message, "posY"));
    } else if (type == QLatin1String("timestamp_moved")) {
        if (actions_.timestampMoved)
            actions_.timestampMoved(canvasPreviewNumber(message, "posX"), canvasPreviewNumber(message, "posY"));
    }
}

// Leaves the cover up: it goes when the page reports "video_playing", so a start that fails still
// offers the tap.
void CanvasPreview::tapPlay()
{
    if (bridge_)
        bridge_->playVideo();
}

void CanvasPreview::onApplicationStateChanged(Qt::ApplicationState state)
{
    // The earlier state is read before it is overwritten, since only a step straight from
    // suspended or hidden to active reloads the video. Coming from inactive, as after a change of
    // focus, does not, and neither does the first report, which has no earlier state.
    const std::optional<Qt::ApplicationState> previous = lastState_;
    lastState_ = state;
    const bool wasAway = previous && (*previous == Qt::ApplicationSuspended || *previous == Qt::ApplicationHidden);
    if (state != Qt::ApplicationActive || !wasAway || !bridge_ || !pageReady_ || stillGraphics_)
        return;
    AppLogger::info(kCanvasPreviewTag, QStringLiteral("[CanvasPreview] App resumed, reloading GFX video..."));
    bridge_->reloadVideo();
    // Takes the play cover down in the hope of playback; "video_blocked", "video_error" or
    // "video_timeout" brings it back.
    tapToPlay_ = false;
    syncCovers();
}

// ---------------------------------------------------------------- template and covers

void CanvasPreview::setTemplate(const TemplateModel& templ)
{
    // Compared before the copy below overwrites the old path. The flags are reset only for new
    // graphics, so an edit elsewhere in the template does not put the play cover over a running
    // video. Nothing is sent to the page here; only the badges and covers follow.
    const bool gfxChanged = templ.gfxPath() != template_->gfxPath();
    *template_ = templ;
    if (gfxChanged)
        setGraphicsFlags();
    syncCovers();
}

void CanvasPreview::setSelectedInput(std::optional<int> index)
{
    selected_ = index;
    syncCovers();
}

// One cover at a time: loading until the environment and then the page are ready, the panel once
// `unavailable_` is set, the play cover for a video not yet playing. The badges show over the bare
// page or over the panel, but not while loading or under the play offer.
void CanvasPreview::syncCovers()
{
    const bool showPage = environmentReady_ && !unavailable_;
    if (page_)
        page_->setVisible(showPage);
    cover_->setVisible(!environmentReady_ || (showPage && !pageReady_));
    unavailablePanel_->setVisible(environmentReady_ && unavailable_);
    playCover_->setVisible(showPage && pageReady_ && tapToPlay_);
    const bool badges = (showPage && pageReady_ && !tapToPlay_) || (environmentReady_ && unavailable_);
    badges_->setVisible(badges);
    badges_->setInputs(template_->json.inputs, template_->json.width, selected_);
    // After setInputs, because the mask is cut from the badges' current targets.
    maskBadges();
    // Each raise goes on top of the one before, so the badges, last in the list, end up above the
    // covers.
    for (QWidget* w : {static_cast<QWidget*>(cover_), unavailablePanel_, playCover_, static_cast<QWidget*>(badges_)})
        w->raise();
}

void CanvasPreview::maskBadges()
{
    // Over the page the badges only watch taps (the page gets them too). Over the
    // unavailable panel they take their own taps alone: the rest of the panel, its Retry
    // button included, gets the others.
    const QRegion targets = unavailable_ ? badges_->targetRegion() : QRegion();
    // Without targets the layer lets the mouse through as a whole, so even with no badge to hit
    // the panel's Retry button can be clicked.
    if (targets.isEmpty())
        badges_->clearMask();
    else
        badges_->setMask(targets);
    badges_->setAttribute(Qt::WA_TransparentForMouseEvents, targets.isEmpty());
}

void CanvasPreview::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // `page_` is null until the environment is ready and again after retry(), hence the check.
    for (QWidget* w : {static_cast<QWidget*>(page_), cover_, playCover_, unavailablePanel_, static_cast<QWidget*>(badges_)})
        if (w)
            w->setGeometry(rect());
    maskBadges();
    badges_->update();
}

bool CanvasPreview::eventFilter(QObject* watched, QEvent* event)
{
    // Reads presses meant for the page while the badges over it are transparent to the mouse. The
    // position goes by way of global coordinates, since the press is relative to the web view's
    // inner widget and inputAt wants the badge layer's own. The event is not consumed, so the page
    // gets the same press.
    if (watched == tapSource_ && event->type() == QEvent::MouseButtonPress && badges_->isVisible()) {
        const auto* press = static_cast<QMouseEvent*>(event);
        const QPoint at = badges_->mapFromGlobal(press->globalPosition().toPoint());
        if (const std::optional<int> index = badges_->inputAt(at); index && actions_.select)
            actions_.select(*index);
    }
    return QWidget::eventFilter(watched, event);
}
