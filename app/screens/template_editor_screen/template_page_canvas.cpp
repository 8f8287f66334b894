/*
 * Drives the canvas page by sending it script statements and turning its messages into flags in
 * the screen's state. `start` leads through the browser set-up to `createView`; the page's "ready"
 * message then sets `webReady` and `initCanvas` sends the whole template, while later edits send
 * only their own part. Most senders do nothing until `isReady` holds, so edits made earlier reach
 * the page through that first full send. Graphics go to the page as a file on disk, from memory or
 * from a download, and a request counter drops downloads that have been overtaken. Snapshots run
 * in a coroutine that reports back through a callback.
 */
#include "app/screens/template_editor_screen/template_page_canvas.h"

#include <QBoxLayout>
#include <QDateTime>
#include <QDebug>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPushButton>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include "app/screens/template_editor_screen/template_canvas.h"
#include "app/screens/template_editor_screen/template_editor_screen.h"
#include "app/screens/template_editor_screen/template_page_statements.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/ffmpeg_service.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/web_page_view.h"

namespace {

const QString kTplPageTag = QStringLiteral("TemplateEditor");
// A graphics clip is at most 10 s at 1920 x 1080 and 6 Mbit/s; far more is not ours.
constexpr qint64 kMaxStoredGfxBytes = 64LL * 1024 * 1024;

// Holds the replacement set by tests. It is empty by default, and `initEnvironment` then checks
// the shared web profile instead.
TemplatePageCanvas::EnvironmentFactory& tplPageEnvironmentFactory()
{
    static TemplatePageCanvas::EnvironmentFactory factory;
    return factory;
}

// Flattens a message into one log line such as `{type: ready}`, with the keys in sorted order
// because QVariantMap is an ordered map.
QString tplPageMessageText(const QVariantMap& message)
{
    QStringList parts;
    for (auto i = message.cbegin(); i != message.cend(); ++i)
        parts << i.key() + QStringLiteral(": ") + i.value().toString();
    return QLatin1Char('{') + parts.join(QStringLiteral(", ")) + QLatin1Char('}');
}

// Writes `bytes` under a temporary name and renames it over `path`, so the page never
// reads a half-written file.
bool tplPageWriteWhole(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    // A short write is thrown away, so the earlier file at `path` stays as it was.
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

// Takes the picture with the checkerboard hidden, saves it as PNG and has ffmpeg turn that into
// WebP. Each way out calls `done` once, with empty bytes on failure; `captureSnapshot` relies on
// this to clear its running flag.
QCoro::Task<void> tplPageSnapshot(QPointer<TemplatePageCanvas> canvas, QPointer<WebPageView> view,
                                  std::function<void(const QString&)> send, std::function<void(QByteArray)> done)
{
    send(TemplatePageStatements::showCheckerboard(false));
    // Statements take effect in the page later, so it gets 100 ms to redraw without the
    // checkerboard before the grab.
    QTimer wait;
    wait.setSingleShot(true);
    wait.start(100);
    co_await wait;
    if (!canvas || !view) {
        done({});
        co_return;
    }
    const QImage shot = view->grabWithAlpha();
    // Put back before the picture is checked, so a failed grab does not leave the page without it.
    send(TemplatePageStatements::showCheckerboard(true));
    if (shot.isNull()) {
        AppLogger::warn(kTplPageTag, QStringLiteral("[Snapshot] Error: the page gave no picture"));
        done({});
        co_return;
    }
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("snapshots"));
    const qint64 ms = QDateTime::currentMSecsSinceEpoch();
    const QString png = folder + QStringLiteral("/snap_tmp_%1.png").arg(ms);
    const QString webp = folder + QStringLiteral("/snapshot_%1.webp").arg(ms);
    QByteArray bytes;
    if (folder.isEmpty() || !shot.save(png, "PNG")) {
        AppLogger::warn(kTplPageTag, QStringLiteral("[Snapshot] Error: the picture could not be written"));
        done({});
        co_return;
    }
    // The PNG bytes are read first as a fallback: they are replaced only when ffmpeg succeeds and
    // its file is not empty.
    QFile pngFile(png);
    if (pngFile.open(QIODevice::ReadOnly))
        bytes = pngFile.readAll();
    pngFile.close();
    auto run = FFmpegService::run({QStringLiteral("-y"), QStringLiteral("-i"), png, QStringLiteral("-c:v"),
                                   QStringLiteral("libwebp"), QStringLiteral("-quality"), QStringLiteral("85"), webp});
    const FFmpegService::RunResult result = co_await std::move(run);
    QFile webpFile(webp);
    if (result.ok && webpFile.open(QIODevice::ReadOnly)) {
        const QByteArray converted = webpFile.readAll();
        if (!converted.isEmpty())
            bytes = converted;
    }
    webpFile.close();
    QFile::remove(png);
    QFile::remove(webp);
    // The canvas may have gone during the conversion; the callback then gets empty bytes.
    done(canvas ? bytes : QByteArray());
}

} // namespace

void TemplatePageCanvas::setEnvironmentFactoryForTesting(EnvironmentFactory factory)
{
    tplPageEnvironmentFactory() = std::move(factory);
}

TemplatePageCanvas::TemplatePageCanvas(TemplateEditorScreen& screen) : screen_(&screen) {}

TemplatePageCanvas::~TemplatePageCanvas()
{
    // The dialog's parent is the screen, not this object, so it would otherwise stay open after
    // the canvas is gone.
    if (snapshot_)
        snapshot_->deleteLater();
}

void TemplatePageCanvas::start() { initEnvironment(1); }

// One try at the browser set-up, with `attempt` counted from 1. An empty error text means success;
// a failure schedules the next try after `attempt` times 300 ms, and the last one gives up.
void TemplatePageCanvas::initEnvironment(int attempt)
{
    if (!screen_)
        return;
    const EnvironmentFactory& factory = tplPageEnvironmentFactory();
    const QString error = factory ? factory()
                                  : (WebPageView::sharedProfile() ? QString()
                                                                  : QStringLiteral("the private web data folder cannot be made"));
    TemplateEditorState& state = screen_->state();
    if (error.isEmpty()) {
        AppLogger::info(kTplPageTag, QStringLiteral("[TemplateEditor] WebViewEnvironment created (attempt %1)").arg(attempt));
        state.webEnvReady = true;
        // The view is made before `changed()`, so whatever the screen refreshes already finds it.
        createView();
        screen_->changed();
        return;
    }
    AppLogger::warn(kTplPageTag,
                    QStringLiteral("[TemplateEditor] WebViewEnvironment init error (attempt %1): %2").arg(attempt).arg(error));
    if (attempt >= kEnvironmentAttempts) {
        // `webEnvReady` is set after the last failure too: it says the set-up is over, and
        // `webFailed` says how it went.
        state.webFailed = true;
        state.webEnvReady = true;
        screen_->changed();
        return;
    }
    QPointer<TemplatePageCanvas> self(this);
    QTimer::singleShot(attempt * kEnvironmentRetryStepMs, this, [self, attempt] {
        if (self)
            self->initEnvironment(attempt + 1);
    });
}

// Puts the web view into the canvas's page place and loads the page. The signals are connected
// before `load`, so no early message or failure is missed.
void TemplatePageCanvas::createView()
{
    QWidget* host = screen_->canvas()->pageHost();
    view_ = new WebPageView(host);
    view_->setObjectName(QStringLiteral("templatePageView"));
    if (!host->layout()) {
        auto* fill = new QVBoxLayout(host);
        fill->setContentsMargins(0, 0, 0, 0);
    }
    host->layout()->addWidget(view_);
    connect(view_, &WebPageView::messageReceived, this, &TemplatePageCanvas::onMessage);
    connect(view_, &WebPageView::consoleMessage, this, [](const QString& message, int, const QString&) {
        AppLogger::info(kTplPageTag, QStringLiteral("[TemplateEditor WebView Console] ") + message);
    });
    connect(view_, &WebPageView::loadFinished, this, [this](bool ok, const QUrl& url) {
        // A successful load changes nothing here: the page counts as usable only after its own
        // "ready" message.
        if (!ok)
            fail(QStringLiteral("the page did not load: ") + url.toString());
    });
    connect(view_, &WebPageView::pageCrashed, this, [this](const QString& why) { fail(why); });
    // The pokes check the view and the editor still exist: the timers belong to the view.
    QPointer<TemplatePageCanvas> self(this);
    // The condition turns false as soon as `onMessage` has set `webReady`, or when the canvas or
    // the screen is gone.
    view_->setReadyProbes({200, 500, 1000, 2000}, QString::fromLatin1(TemplatePageStatements::kReadyPoke),
                          [self] { return self && self->screen_ && !self->screen_->state().webReady; });
    view_->load(WebPageView::pageUrl(QStringLiteral("canvas_preview.html")));
    view_->show();
    screen_->canvas()->liftOverlayAbovePage();
}

// Reached when the page does not load or crashes. A failed browser set-up sets the same flag in
// `initEnvironment`.
void TemplatePageCanvas::fail(const QString& why)
{
    AppLogger::warn(kTplPageTag, QStringLiteral("[TemplateEditor] web view failed: ") + why);
    if (!screen_)
        return;
    screen_->state().webFailed = true;
    screen_->changed();
}

// The test sink stands in for the view here, but `webReady` is still required, so a test has to
// deliver a "ready" message or set the flag first.
bool TemplatePageCanvas::isReady() const
{
    return screen_ && screen_->state().webReady && (sink_ || view_);
}

// Sends without asking `isReady`; `sendReady` is the form with that check. With a sink set, the
// view gets nothing.
void TemplatePageCanvas::send(const QString& statement)
{
    if (sink_)
        sink_->runScript(statement, {});
    else if (view_)
        view_->runScript(statement);
}

void TemplatePageCanvas::sendReady(const QString& statement)
{
    if (isReady())
        send(statement);
}

// Each message is logged, even after the screen has gone. The types named below change the state;
// others are only logged.
void TemplatePageCanvas::onMessage(const QVariantMap& message)
{
    AppLogger::info(kTplPageTag, QStringLiteral("[TemplateEditor WebView] ") + tplPageMessageText(message));
    if (!screen_)
        return;
    TemplateEditorState& state = screen_->state();
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("ready")) {
        // Has to be set before `initCanvas`, which returns at once while `isReady` is false. A
        // second "ready" sends the whole content again.
        state.webReady = true;
        screen_->changed();
        initCanvas(state);
    } else if (type == QLatin1String("video_playing") || type == QLatin1String("gfx_image_ready")) {
        state.gfxTapToPlay = false;
        screen_->changed();
    } else if (type == QLatin1String("video_blocked") || type == QLatin1String("video_error")
               || type == QLatin1String("video_timeout")) {
        // The page could not start the video by itself, so the flag stays up until it reports
        // `video_playing` or an image takes the video's place.
        state.gfxTapToPlay = true;
        screen_->changed();
    }
}

// Sends everything from the start, the template first because the statements after it fill what it
// sets up. Graphics known only by URL are downloaded first, so they reach the page after the
// placeholders and texts.
void TemplatePageCanvas::initCanvas(const TemplateEditorState& state)
{
    if (!isReady())
        return;
    send(TemplatePageStatements::initTemplate(state));
    sendGfx(state);
    syncElements(state);
    for (const QString& s : TemplatePageStatements::allTexts(state))
        send(s);
}

// Uses the screen's live state instead of the parameter, because `showGfxFile` writes the preview
// path back into it. Bytes in memory win over the stored URL; with neither, nothing is sent.
void TemplatePageCanvas::sendGfx(const TemplateEditorState&)
{
    if (!isReady() || !screen_)
        return;
    TemplateEditorState& state = screen_->state();
    // Counted up even when no download follows, which makes older ones stale. If download 1 is
    // under way and a new pick calls this again, the counter is 2 and the reply to 1 is dropped.
    const int request = ++gfxRequest_;
    if (state.gfxBytes) {
        showGfxFile(*state.gfxBytes, state.isVideo);
        return;
    }
    if (!state.gfxUrl || state.gfxUrl->isEmpty())
        return;
    // The page may not read other origins (it is our own scheme with remote access off):
    // the stored graphics come down here and reach it as the private preview file.
    QNetworkReply* reply = screen_->network()->get(QNetworkRequest(QUrl(*state.gfxUrl)));
    connect(reply, &QNetworkReply::downloadProgress, reply, [reply](qint64 received, qint64) {
        // Counts what has really arrived, so the limit also holds when the server gives no total
        // size. The abort ends in `finished` with an error, which is handled as a failed download.
        if (received > kMaxStoredGfxBytes)
            reply->abort();
    });
    // Taken together with the URL, so the kind and the file still belong together when the
    // download ends.
    const bool isVideo = state.isVideo;
    connect(reply, &QNetworkReply::finished, this, [this, reply, request, isVideo] {
        // Deletion waits for the event loop, so the reply can still be read below, and the early
        // returns need no clean-up of their own.
        reply->deleteLater();
        // A newer graphics file (picked or sent again) wins over this download.
        if (request != gfxRequest_ || !screen_ || screen_->state().gfxBytes)
            return;
        // An error and an empty answer are treated alike: a warning is logged and the page keeps
        // what it shows.
        const QByteArray bytes = reply->error() == QNetworkReply::NoError ? reply->readAll() : QByteArray();
        if (bytes.isEmpty()) {
            AppLogger::warn(kTplPageTag, QStringLiteral("[TemplateEditor] the stored graphics could not be fetched: ")
                                             + reply->errorString());
            return;
        }
        showGfxFile(bytes, isVideo);
    });
}

// Writes to a fixed name for each kind, so a new clip replaces the previous one on disk. If the
// write fails, neither the page nor the state changes.
void TemplatePageCanvas::showGfxFile(const QByteArray& bytes, bool isVideo)
{
    TemplateEditorState& state = screen_->state();
    const QString folder = AppDirs::cacheSubDirSync(QStringLiteral("gfx_preview"));
    const QString path = folder + QStringLiteral("/tpl_gfx_preview.") + (isVideo ? QStringLiteral("mp4") : QStringLiteral("webp"));
    if (folder.isEmpty() || !tplPageWriteWhole(path, bytes)) {
        AppLogger::warn(kTplPageTag, QStringLiteral("[TemplateEditor] the graphics preview could not be written"));
        return;
    }
    // Matters when the kind changes: going from an image to a video writes the .mp4 and removes
    // the .webp left behind. With the same kind the path is equal, and removing it would delete
    // the new file.
    if (state.gfxTempPath && *state.gfxTempPath != path)
        QFile::remove(*state.gfxTempPath);
    state.gfxTempPath = path;
    send(TemplatePageStatements::loadGfx(QUrl::fromLocalFile(path).toString(), isVideo));
    // A video is taken as waiting for a tap until the page reports `video_playing`; an image needs
    // none.
    state.gfxTapToPlay = isVideo;
    screen_->changed();
}

void TemplatePageCanvas::syncElements(const TemplateEditorState& state)
{
    if (!isReady())
        return;
    for (const QString& s : TemplatePageStatements::placeholders(state))
        send(s);
}

void TemplatePageCanvas::sendTextElement(const TemplateEditorState& state, const EditorElement& box)
{
    if (!isReady())
        return;
    // Some boxes may yield no statement; nothing is sent for them.
    if (auto s = TemplatePageStatements::textInput(state, box))
        send(*s);
}

void TemplatePageCanvas::sendAllTexts(const TemplateEditorState& state)
{
    // A box shown or hidden moves the indices of the others: the page starts over.
    initCanvas(state);
}

void TemplatePageCanvas::playGfx()
{
    // Asks only for a receiver, not for `webReady`, unlike `syncElements` or `loadFont`.
    if (sink_ || view_)
        send(TemplatePageStatements::playVideo());
}

void TemplatePageCanvas::loadFont(const QString& family, const QByteArray& fontFile, int weight, bool italic)
{
    sendReady(TemplatePageStatements::loadFont(family, fontFile, weight, italic));
}

// Starts a snapshot unless one is still running. Both callbacks hold a QPointer because the
// coroutine can outlast this object.
void TemplatePageCanvas::captureSnapshot()
{
    if (!isReady() || snapshotRunning_)
        return;
    snapshotRunning_ = true;
    QPointer<TemplatePageCanvas> self(this);
    auto task = tplPageSnapshot(
        self, view_, [self](const QString& s) { if (self) self->send(s); },
        [self](QByteArray bytes) {
            if (!self)
                return;
            // Cleared after a failed snapshot as well, so the next request is not blocked.
            self->snapshotRunning_ = false;
            if (!bytes.isEmpty() && self->screen_)
                self->showSnapshotPreview(bytes);
        });
    runReported(std::move(task), screen_.data(), "TemplateEditor");
}

// Shows the picture with the choice to close, retake or use it. The state is touched only by the
// "Use as Thumbnail" button.
void TemplatePageCanvas::showSnapshotPreview(const QByteArray& bytes)
{
    if (!screen_)
        return;
    // One dialog at a time: an older one is dropped before `snapshot_` points to the new one. As a
    // QPointer it goes back to null when the dialog is deleted.
    if (snapshot_)
        snapshot_->deleteLater();
    auto* dialog = new QDialog(screen_);
    snapshot_ = dialog;
    dialog->setObjectName(QStringLiteral("snapshotDialog"));
    dialog->setWindowTitle(QStringLiteral("Canvas Snapshot"));
    dialog->setStyleSheet(QStringLiteral("QDialog#snapshotDialog { background: #1E1E1E; } QLabel { color: white; }"));
    auto* column = new QVBoxLayout(dialog);
    auto* header = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Canvas Snapshot"), dialog);
    QFont tf = title->font();
    tf.setPixelSize(16);
    tf.setBold(true);
    title->setFont(tf);
    header->addWidget(title, 1);
    // 51,200 bytes read as "50.0 KB".
    auto* size = new QLabel(QStringLiteral("WebP  %1 KB").arg(double(bytes.size()) / 1024, 0, 'f', 1), dialog);
    size->setObjectName(QStringLiteral("snapshotSize"));
    size->setStyleSheet(QStringLiteral("color: #B0BEC5;"));
    header->addWidget(size);
    auto* close = new QPushButton(QStringLiteral("✕"), dialog);
    close->setObjectName(QStringLiteral("snapshotClose"));
    close->setFlat(true);
    // The dialog keeps its dark face in either appearance, so the cross is drawn light.
    close->setStyleSheet(QStringLiteral("QPushButton { color: white; }"));
    header->addWidget(close);
    column->addLayout(header);
    auto* picture = new QLabel(dialog);
    picture->setObjectName(QStringLiteral("snapshotPicture"));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("background: repeating-conic-gradient(#555 0 25%, #333 0 50%);"));
    QImage image = QImage::fromData(bytes);
    // Scaled for display only, with the shape kept: 1080 x 1080 is shown at 360 x 360. The
    // thumbnail gets the original bytes.
    picture->setPixmap(QPixmap::fromImage(image.scaled(640, 360, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
    column->addWidget(picture, 1);
    auto* buttons = new QHBoxLayout;
    auto* retake = new QPushButton(QStringLiteral("⟳  Retake"), dialog);
    retake->setObjectName(QStringLiteral("snapshotRetake"));
    auto* use = new QPushButton(QStringLiteral("✓  Use as Thumbnail"), dialog);
    use->setObjectName(QStringLiteral("snapshotUse"));
    // A deeper teal: white on the brighter #009688 reads only 3.7:1.
    use->setStyleSheet(QStringLiteral("background: #00796B; color: white; padding: 8px; border-radius: 6px;"));
    buttons->addWidget(retake, 1);
    buttons->addWidget(use, 2);
    column->addLayout(buttons);
    connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    // The old dialog is closed first; its replacement appears only when the new snapshot is done,
    // and a failed one brings none.
    connect(retake, &QPushButton::clicked, this, [this, dialog] {
        dialog->reject();
        captureSnapshot();
    });
    // Captures its own copy of the bytes, since the parameter is a reference that may be gone by
    // the click. `accept` only schedules the dialog's deletion, so the captured values last to the
    // end of the handler.
    connect(use, &QPushButton::clicked, this, [this, dialog, bytes] {
        dialog->accept();
        if (!screen_)
            return;
        screen_->state().thumbBytes = bytes;
        screen_->state().thumbName = QStringLiteral("thumbnail.webp");
        ++screen_->state().panelRev;
        screen_->changed();
        screen_->showSnack(QStringLiteral("Snapshot set as thumbnail"));
    });
    // All three ways of closing end in `finished`, so the dialog frees itself.
    connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    dialog->resize(680, 480);
    // `open` returns at once instead of waiting for an answer, so the signal below goes out while
    // the dialog is showing.
    dialog->open();
    emit snapshotShown(bytes);
}

// Null until `createView` has run, and again once the view is deleted.
WebPageView* TemplatePageCanvas::view() const { return view_; }
