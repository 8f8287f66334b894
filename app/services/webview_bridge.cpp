/*
 * Drives the canvas page by building script text, mostly calls to its HostBridge object, and
 * handing it to a WebScriptRunner. Plain updates go through call, which starts evaluate as a task
 * nobody waits for. Thumbnail updates pass enqueueOrEval instead, which holds them until the page
 * reports canvas_init_done; initTemplate closes that gate again and forgets the queue and the
 * thumbnail records. When the page reports a thumbnail it could not load, handleJsMessage starts a
 * retry with a smaller picture, up to a limit. Tasks can outlive the bridge, so after a wait they
 * test a QPointer before touching any member.
 */
#include "app/services/webview_bridge.h"

#include "app/config/env.h"
#include "app/models/crop_data.h"
#include "app/models/template_model.h"
#include "app/utils/app_logger.h"
#include "app/services/asset_cache_service.h"
#include "app/services/font_service.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/web_script_runner.h"
#include "app/utils/js_literal.h"
#include "app/utils/json_reader.h"
#include "app/utils/logged_task.h"

#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <cmath>
#include <coroutine>
#include <memory>

namespace {

const QString kWebBridgeTag = QStringLiteral("WebViewBridge");
using WebBridgeJson = nlohmann::ordered_json;

// Waits until the page has evaluated a script (at once when the runner answers at once).
struct WebBridgeScriptWait {
    WebScriptRunner* runner;
    QString script;
    // Shared with the callback, which keeps its own reference and can therefore still read the
    // flag after the awaiter is gone.
    std::shared_ptr<bool> finished = std::make_shared<bool>(false);

    // The script is started in await_suspend, where the coroutine handle is known, so the wait has
    // to go through it even when the answer comes at once.
    bool await_ready() const noexcept { return false; }
    // Two flags tell the two orders apart. If the callback runs inside runScript, `suspended` is
    // still false: it only marks `finished`, and returning false continues the coroutine. If it
    // runs later, `suspended` is true and the callback resumes the handle. The flags are plain
    // bools, so this relies on the callback coming on the same thread.
    bool await_suspend(std::coroutine_handle<> handle)
    {
        auto suspended = std::make_shared<bool>(false);
        auto finished = this->finished;
        runner->runScript(script, [handle, suspended, finished] {
            // A repeated answer is ignored, because resuming a coroutine that has already moved on
            // is undefined behaviour.
            if (*finished)
                return;
            *finished = true;
            // During runScript the coroutine must not be resumed from here; the false return below
            // does that.
            if (*suspended)
                handle.resume();
        });
        if (*finished)
            return false; // answered at once: go on without suspending
        *suspended = true;
        return true;
    }
    void await_resume() const noexcept {}
};

std::string webBridgeUtf8(const QString& text) { return text.toStdString(); }

QString webBridgeJsonText(const WebBridgeJson& json)
{
    // Indent -1 keeps the text on one line, and the replace handler turns invalid UTF-8 into
    // U+FFFD where the default handler would throw.
    return QString::fromStdString(json.dump(-1, ' ', false, WebBridgeJson::error_handler_t::replace));
}

// NaN and infinities are not JSON numbers; 0 stands in for them.
double webBridgeFinite(double value) { return std::isfinite(value) ? value : 0.0; }

QString webBridgeInputType(InputType type)
{
    // Any type other than a text input or a sticker is shown to the page as a video slot.
    switch (type) {
    case InputType::textInput: return QStringLiteral("textinput");
    case InputType::sticker: return QStringLiteral("sticker");
    default: return QStringLiteral("video");
    }
}

// Times below 1 ms count as unset: 0 becomes 1000 here and 2000 for the stay, while 1 is kept.
int webBridgeInTime(const TemplateInput& input) { return input.timing.inTimeMs < 1 ? 1000 : input.timing.inTimeMs; }
int webBridgeStayTime(const TemplateInput& input) { return input.timing.stayTimeMs < 1 ? 2000 : input.timing.stayTimeMs; }

} // namespace

WebViewBridge::WebViewBridge(WebScriptRunner* page, QObject* parent) : QObject(parent), page_(page) {}

// The QPointers held by running tasks turn null only in ~QObject, so the flag covers the part of
// the destruction before that.
WebViewBridge::~WebViewBridge() { disposed_ = true; }

// Callers get nothing to wait on, so a task started here must itself check that the bridge still
// exists after each wait.
void WebViewBridge::launch(QCoro::Task<void> task, const char* what) { runLogged(std::move(task), what); }

// ---------------------------------------------------------------- evaluation

void WebViewBridge::call(const QString& script)
{
    // Only disposal is tested, not pageReady_: scripts sent this way go out at once, even before
    // the page has reported its canvas ready.
    if (disposed_)
        return;
    launch(evaluate(script), "[WebViewBridge]");
}

// The script is taken by value so that it lives in the coroutine frame; a reference could dangle
// once the task outlives its caller.
QCoro::Task<void> WebViewBridge::evaluate(QString script)
{
    // Without a page the task simply ends, and a caller awaiting it goes on as if the script had
    // run.
    if (disposed_ || !page_)
        co_return;
    // A named awaiter: g++ 12 destroys a temporary one twice.
    WebBridgeScriptWait wait{page_, std::move(script)};
    co_await wait;
}

void WebViewBridge::enqueueOrEval(PageCall call)
{
    if (disposed_)
        return;
    // Once the page is ready the call runs right here, so an exception from it reaches the caller;
    // a queued call has its exception logged in runPending.
    if (pageReady_) {
        call();
        return;
    }
    pending_.push_back(std::move(call));
}

void WebViewBridge::runPending()
{
    // The queue is moved out first, so a call that changes pending_ while it runs cannot disturb
    // the loop.
    std::vector<PageCall> calls = std::move(pending_);
    // A moved-from vector has an unspecified content; clearing makes it certainly empty.
    pending_.clear();
    for (PageCall& c : calls) {
        // Caught per call: if the second of three queued updates throws, the third still runs.
        try {
            c();
        } catch (const std::exception& e) {
            AppLogger::warn(kWebBridgeTag, QStringLiteral("WebViewBridge: pending update threw: ") + QString::fromUtf8(e.what()));
        }
    }
}

// True means the message was meant for the bridge, even when its index was unusable; false leaves
// it to the caller.
bool WebViewBridge::handleJsMessage(const QVariantMap& message)
{
    const QString type = message.value(QStringLiteral("type")).toString();
    if (type == QLatin1String("canvas_init_done")) {
        // Set before the queue runs, so that an update made from within a queued call is sent at
        // once and does not land in a queue nobody empties until the next init message.
        pageReady_ = true;
        runPending();
        return true;
    }
    if (type == QLatin1String("thumb_load_failed")) {
        const QVariant raw = message.value(QStringLiteral("inputIndex"));
        bool ok = false;
        const double value = raw.toDouble(&ok);
        // The index may arrive as a floating-point number: 3.0 gives 3. A missing or non-numeric
        // value, NaN or infinity gives -1 and is ignored; the finite test comes first because
        // converting NaN to int is undefined.
        const int index = ok && std::isfinite(value) ? int(std::trunc(value)) : -1;
        if (index >= 0)
            launch(handleThumbLoadFailed(index), "[WebViewBridge]");
        return true;
    }
    return false;
}

void WebViewBridge::dispose()
{
    // Nothing here sets the flag back. Later updates return early, and tasks already waiting stop
    // at their next check of it.
    disposed_ = true;
    pending_.clear();
}

// ---------------------------------------------------------------- template

QString WebViewBridge::templateInputsJson(const TemplateModel& templ)
{
    WebBridgeJson inputs = WebBridgeJson::array();
    int index = 0;
    for (const TemplateInput& input : templ.json.inputs) {
        // Each inner pair starts with a string, so the JSON library builds an object from the
        // list, not an array. inputIndex is the position in the template's inputs, counted from 0.
        inputs.push_back({{"type", webBridgeUtf8(webBridgeInputType(input.type))},
                          {"inputIndex", index++},
                          {"x", webBridgeFinite(input.position.x)},
                          {"y", webBridgeFinite(input.position.y)},
                          {"w", webBridgeFinite(input.position.w)},
                          {"h", webBridgeFinite(input.position.h)},
                          {"animation", "slideleft"},
                          {"inTimeMs", webBridgeInTime(input)},
                          {"stayTimeMs", webBridgeStayTime(input)}});
    }
    return webBridgeJsonText(inputs);
}

// Picks the source in order: no server path gives an empty URL, then a usable local copy, then the
// joined base URL and path. The template is taken by value because it is still read after the
// decryption wait.
QCoro::Task<QString> WebViewBridge::gfxUrl(TemplateModel templ)
{
    const QString serverPath = templ.gfxPath();
    if (serverPath.isEmpty())
        co_return QString();
    // A template without a cached copy leaves this empty, which skips both local branches below.
    QString local = templ.cachedGfxPath.value_or(QString());
    if (local.endsWith(QLatin1String(".tkegfx"))) {
        try {
            auto decrypt = AssetCacheService::decryptGfxToTemp(local);
            local = co_await decrypt;
        } catch (const std::exception& e) {
            AppLogger::warn(kWebBridgeTag, QStringLiteral("WebViewBridge: GFX decrypt failed: ") + QString::fromUtf8(e.what()));
            // Forgetting the local path makes a failed decryption fall through to the joined URL,
            // so the graphics can still load from there.
            local.clear();
        }
    }
    // Paths starting with "assets/" are not turned into file URLs; they take the joined URL as
    // well.
    if (!local.isEmpty() && !local.startsWith(QLatin1String("assets/")))
        co_return Env::localFileUrl(local);
    const QString joined = Env::joinFileUrl(templ.baseUrl, serverPath);
    // A template made on this machine names its graphics by local path.
    if (QDir::isAbsolutePath(joined) && QFileInfo::exists(joined))
        co_return Env::localFileUrl(joined);
    co_return joined;
}

QCoro::Task<void> WebViewBridge::initTemplate(TemplateModel templ)
{
    if (disposed_)
        co_return;
    QPointer<WebViewBridge> self(this);
    auto findUrl = gfxUrl(templ);
    const QString url = co_await findUrl;
    // `self` is tested first, since disposed_ is itself a member and may only be read while the
    // object exists.
    if (!self || disposed_)
        co_return;
    // The inputs text is parsed back so that it nests as a real array, not as a string inside the
    // map; an empty array stands in if the parse fails.
    WebBridgeJson map = {{"canvasWidth", templ.json.width},
                         {"canvasHeight", templ.json.height},
                         {"inputs", readJson(templateInputsJson(templ).toUtf8(), kJsonMessageCap).value_or(WebBridgeJson::array())}};
    if (!url.isEmpty())
        map[templ.json.isVideo ? "gfxVideoUrl" : "gfxImageUrl"] = webBridgeUtf8(url);
    // The reset comes after the URL wait and before the script. Done after the script, it could
    // wipe out a canvas_init_done that arrives while the script is being evaluated, and the gate
    // would stay closed.
    pageReady_ = false;
    // Updates queued while the URL was being found are dropped here too, so thumbnails of the new
    // template belong after this point.
    pending_.clear();
    retryCounts_.clear();
    lastHashes_.clear();
    thumbCache_.clear();
    auto send = evaluate(QStringLiteral("HostBridge.initTemplate(%1);").arg(JsLiteral::quoted(webBridgeJsonText(map))));
    co_await send;
}

void WebViewBridge::setProjectContext(const QString& projectId, int stepIndex)
{
    // An empty id means no project; thumbnails are then sent as data URLs and no file is written.
    projectId_ = projectId.isEmpty() ? std::nullopt : std::optional<QString>(projectId);
    stepIndex_ = stepIndex;
    // The records describe pictures of the previous project or step. The queue is left alone,
    // because each queued call carries the project and step it was made for.
    retryCounts_.clear();
    lastHashes_.clear();
    thumbCache_.clear();
}

void WebViewBridge::setOutputScale(double scaleX, double scaleY)
{
    // Zero, negative and non-finite factors fall back to 1, so the PNG sizes multiplied by them do
    // not collapse to 0. Text JSON built later reads the stored values; texts already sent are not
    // sent again.
    scaleX_ = std::isfinite(scaleX) && scaleX > 0 ? scaleX : 1.0;
    scaleY_ = std::isfinite(scaleY) && scaleY > 0 ? scaleY : 1.0;
    call(QStringLiteral("HostBridge.setPngOutputScale(%1, %2);").arg(JsLiteral::number(scaleX_), JsLiteral::number(scaleY_)));
}

void WebViewBridge::setCheckerboard(bool)
{
    // The page never draws the checkerboard: transparent parts show the view behind.
    call(QStringLiteral("HostBridge.setCheckerboard(false);"));
}

// ---------------------------------------------------------------- thumbnails

void WebViewBridge::updateVideoPreview(int inputIndex, std::optional<QByteArray> bytes, CropMode mode)
{
    // Attempt 0 marks a picture from the caller, as opposed to a retry; absent bytes clear the
    // slot.
    launch(sendVideoPreview(inputIndex, std::move(bytes), mode, 0), "[WebViewBridge]");
}

QCoro::Task<void> WebViewBridge::sendVideoPreview(int index, std::optional<QByteArray> bytes, CropMode mode, int attempt)
{
    if (disposed_)
        co_return;
    QPointer<WebViewBridge> self(this);
    const QString modeName = cropModeName(mode);
    if (!bytes) {
        // With the cache entry gone, a late failure message for this index is ignored by
        // handleThumbLoadFailed.
        retryCounts_.erase(index);
        lastHashes_.erase(index);
        thumbCache_.erase(index);
        // Copied now, because the queued call may run after setProjectContext has switched to
        // another project; the file deleted must be the one of the project this clearing was made
        // for.
        const std::optional<QString> projectId = projectId_;
        const int step = stepIndex_;
        enqueueOrEval([self, index, modeName, projectId, step] {
            if (!self)
                return;
            self->call(QStringLiteral("HostBridge.updateVideoPreview(%1, null, '%2');").arg(index).arg(modeName));
            if (projectId)
                runLogged(ThumbnailFileStore::deleteSlot(index, *projectId, step), "[WebViewBridge]");
        });
        co_return;
    }
    // A retry skips this block, as handleThumbLoadFailed has already recorded its bytes and hash.
    if (attempt == 0) {
        const QString hash = shortHash(*bytes);
        // A different picture gets its full number of retries again. The comparison is with the
        // bytes last recorded, which after a retry are the shrunken ones.
        if (lastHashes_[index] != hash)
            retryCounts_.erase(index);
        lastHashes_[index] = hash;
        thumbCache_[index] = ThumbCacheEntry{*bytes, mode};
    }
    const QByteArray picture = *bytes;
    // Without a project there is no slot to write to, so the picture itself travels inside the
    // script.
    if (!projectId_) {
        const QString dataUrl = dataUrlOf(picture);
        enqueueOrEval([self, index, modeName, dataUrl] {
            if (self)
                self->sendPictureUrl(index, dataUrl, modeName);
        });
        co_return;
    }
    const QString projectId = *projectId_;
    const int step = stepIndex_;
    // The file is written only when the call runs, so an update dropped from the queue leaves no
    // file. The captures are handed over as arguments, since the coroutine outlives this closure.
    enqueueOrEval([self, index, modeName, picture, projectId, step] {
        if (self)
            self->launch(writeAndSendThumb(self, index, modeName, picture, projectId, step), "WebViewBridge: pending update threw:");
    });
}

QString WebViewBridge::dataUrlOf(const QByteArray& picture)
{
    // Base64 turns every 3 bytes into 4 characters, so a 30 KB picture makes about 40 KB of
    // script.
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture.toBase64());
}

void WebViewBridge::sendPictureUrl(int index, const QString& url, const QString& modeName)
{
    // A data URL holds only Base64 characters; a file URL is escaped like any text.
    const QString argument = url.startsWith(QLatin1String("data:")) ? QLatin1Char('\'') + url + QLatin1Char('\'')
                                                                    : JsLiteral::quoted(url);
    // The index is filled in first and the other two together in one pass, so percent sequences in
    // a file URL, such as %20, are not taken for placeholders.
    call(QStringLiteral("HostBridge.updateVideoPreview(%1, %2, '%3');").arg(index).arg(argument, modeName));
}

QCoro::Task<void> WebViewBridge::writeAndSendThumb(QPointer<WebViewBridge> self, int index, QString modeName,
                                                   QByteArray picture, QString projectId, int step)
{
    // The picture, project and step are the coroutine's own copies, so they stay the same during
    // the write whatever happens to the bridge.
    auto write = ThumbnailFileStore::write(picture, index, projectId, step);
    const std::optional<QString> path = co_await write;
    if (!self || self->disposed_)
        co_return;
    // A failed write still shows the picture, as a data URL.
    if (!path) {
        self->sendPictureUrl(index, dataUrlOf(picture), modeName);
        co_return;
    }
    // The time in the query makes the URL new on each send, so the page does not reuse an earlier
    // picture when the path is unchanged.
    self->sendPictureUrl(index, Env::localFileUrl(*path) + QStringLiteral("?v=") + QString::number(QDateTime::currentMSecsSinceEpoch()),
                         modeName);
}

// Clears only what the page shows. Unlike an update without bytes, it keeps the cache entry, the
// retry count and the stored file.
void WebViewBridge::sendClearingCall(int index, CropMode mode)
{
    QPointer<WebViewBridge> self(this);
    const QString modeName = cropModeName(mode);
    enqueueOrEval([self, index, modeName] {
        if (self)
            self->call(QStringLiteral("HostBridge.updateVideoPreview(%1, null, '%2');").arg(index).arg(modeName));
    });
}

QCoro::Task<void> WebViewBridge::handleThumbLoadFailed(int index)
{
    if (disposed_)
        co_return;
    const auto cached = thumbCache_.find(index);
    // Nothing was sent for this index, or it has been cleared since; there is nothing to shrink.
    if (cached == thumbCache_.end())
        co_return;
    // A copy, because the map entry may be replaced or erased during the pause below.
    const ThumbCacheEntry entry = cached->second;
    const auto count = retryCounts_.find(index);
    // The number of this retry, from 1: no record gives 1, a recorded 2 gives 3.
    const int attempt = (count == retryCounts_.end() ? 0 : count->second) + 1;
    // The count stays at the limit after giving up, so further failures of the same picture end
    // here too.
    if (attempt > kThumbRetryLimit) {
        AppLogger::info(kWebBridgeTag, QStringLiteral("[WebViewBridge] thumb_load_failed idx=%1 GIVE UP after %2 attempts")
                                           .arg(index)
                                           .arg(kThumbRetryLimit));
        sendClearingCall(index, entry.mode);
        co_return;
    }
    // Stored before the pause, so a second failure message arriving meanwhile counts as the next
    // attempt.
    retryCounts_[index] = attempt;
    QPointer<WebViewBridge> self(this);
    // The cached bytes are those of the last send, so each retry shrinks the result of the one
    // before.
    const QByteArray shrunk = shrinkBytes(entry.bytes, attempt);
    const QString hash = shortHash(shrunk);
    // Equal hashes mean shrinking changed nothing, for instance because the picture could not be
    // decoded and came back as it was; the page would fail on it again.
    if (hash == lastHashes_[index]) {
        AppLogger::info(kWebBridgeTag,
                        QStringLiteral("[WebViewBridge] thumb_load_failed idx=%1 retry would repeat same bytes; GIVE UP").arg(index));
        sendClearingCall(index, entry.mode);
        co_return;
    }
    // The pause grows with the attempt: one step before the first retry, two before the second.
    auto pause = QCoro::sleepFor(std::chrono::milliseconds(attempt * kThumbRetryStepMs));
    co_await pause;
    if (!self || disposed_)
        co_return;
    lastHashes_[index] = hash;
    thumbCache_[index] = ThumbCacheEntry{shrunk, entry.mode};
    AppLogger::info(kWebBridgeTag, QStringLiteral("[WebViewBridge] thumb_load_failed idx=%1 retry attempt=%2 (bytes=%3)")
                                       .arg(index)
                                       .arg(attempt)
                                       .arg(shrunk.size()));
    // The non-zero attempt keeps sendVideoPreview from resetting the records set above.
    auto resend = sendVideoPreview(index, shrunk, entry.mode, attempt);
    co_await resend;
}

// Re-encodes the picture as a smaller PNG. On any failure it returns the input unchanged, which
// the caller recognises by the equal hash.
QByteArray WebViewBridge::shrinkBytes(const QByteArray& bytes, int attempt)
{
    static constexpr int kWidths[] = {192, 128, 96};
    // Attempt 1 gives 192 pixels, 2 gives 128, and 3 or more gives 96; the clamp keeps the index
    // inside the table.
    const int width = kWidths[std::clamp(attempt - 1, 0, 2)];
    // QBuffer needs a non-const array; the copy shares its data with the input until one of them
    // is changed.
    QByteArray source = bytes;
    QBuffer input(&source);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input);
    // Asked before decoding, because the scaled size must be set before read.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1) {
        AppLogger::warn(kWebBridgeTag, QStringLiteral("[WebViewBridge] _shrinkBytes failed (attempt %1): %2")
                                           .arg(attempt)
                                           .arg(reader.errorString()));
        return bytes;
    }
    // The height follows the width: 1080x1920 at width 192 gives 1920 * 192 / 1080 = 341.3, so
    // 341. A very flat picture such as 1000x2 would round to 0 and is held at 1.
    reader.setScaledSize(QSize(width, std::max(1, int(std::lround(double(size.height()) * width / size.width())))));
    const QImage frame = reader.read();
    if (frame.isNull()) {
        AppLogger::warn(kWebBridgeTag, QStringLiteral("[WebViewBridge] _shrinkBytes failed (attempt %1): %2")
                                           .arg(attempt)
                                           .arg(reader.errorString()));
        return bytes;
    }
    QByteArray png;
    QBuffer output(&png);
    output.open(QIODevice::WriteOnly);
    frame.save(&output, "PNG");
    // An encoder that wrote nothing leaves the array empty; the original bytes are returned then.
    return png.isEmpty() ? bytes : png;
}

// A short fingerprint for telling whether two pictures have the same bytes; two pictures that
// collide would count as equal.
QString WebViewBridge::shortHash(const QByteArray& bytes)
{
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        // Where char is signed, a byte such as 0xFF would be extended to 64 set bits without the
        // cast and give another hash.
        hash ^= std::uint8_t(c);
        hash *= 0x100000001b3ULL;
    }
    const auto value = std::int64_t(hash);
    // The hash is written as a signed number: all bits set reads as -1 and gives "-1". Subtracting
    // in unsigned arithmetic also works for the lowest value, whose negation would overflow a
    // signed integer.
    const QString text = value < 0 ? QLatin1Char('-') + QString::number(std::uint64_t(0) - hash, 16)
                                   : QString::number(std::uint64_t(value), 16);
    // The zeros go in front of the sign, so "-1" becomes "00000000000000-1". Longer text is not
    // cut.
    return text.rightJustified(16, QLatin1Char('0'));
}

// ---------------------------------------------------------------- texts

QString WebViewBridge::rgbaText(std::uint32_t argb)
{
    // Moves alpha from the top byte to the end as a share of 1: 0x88000000 gives rgba(0,0,0,0.53),
    // as 136 / 255 is 0.533.
    return QStringLiteral("rgba(%1,%2,%3,%4)")
        .arg((argb >> 16) & 0xff)
        .arg((argb >> 8) & 0xff)
        .arg(argb & 0xff)
        .arg(QString::number(double((argb >> 24) & 0xff) / 255.0, 'f', 2));
}

namespace {

// The style keys a text box and a text item share (their fields have the same names).
template <typename Style>
void webBridgeAddStyle(WebBridgeJson& map, const Style& s, double sx, double sy)
{
    map["fontFamily"] = webBridgeUtf8(s.fontFamily + QStringLiteral(", sans-serif"));
    map["fontSize"] = webBridgeFinite(s.fontSize);
    // The png keys are the same measures in output pixels: size 48 with a factor of 1.5 gives
    // fontSize 48 and pngFontSize 72. Only the vertical shadow offset uses sy.
    map["pngFontSize"] = webBridgeFinite(s.fontSize * sx);
    map["pngStrokeWidth"] = webBridgeFinite(s.strokeWidth * sx);
    map["pngShadowBlur"] = webBridgeFinite(s.shadowBlur * sx);
    map["pngShadowDx"] = webBridgeFinite(s.shadowDx * sx);
    map["pngShadowDy"] = webBridgeFinite(s.shadowDy * sy);
    map["fontWeight"] = s.fontWeight;
    map["isItalic"] = s.isItalic;
    map["textAlign"] = webBridgeUtf8(s.textAlign);
    map["lineHeight"] = webBridgeFinite(s.lineHeight);
    map["strokeEnabled"] = s.strokeEnabled;
    map["strokeColor"] = webBridgeUtf8(WebViewBridge::rgbaText(s.strokeColor));
    map["strokeWidth"] = webBridgeFinite(s.strokeWidth);
    map["shadowEnabled"] = s.shadowEnabled;
    map["shadowColor"] = webBridgeUtf8(WebViewBridge::rgbaText(s.shadowColor));
    map["shadowBlur"] = webBridgeFinite(s.shadowBlur);
    map["shadowDx"] = webBridgeFinite(s.shadowDx);
    map["shadowDy"] = webBridgeFinite(s.shadowDy);
}

// The box keys of both text calls: place, picture size and timing.
WebBridgeJson webBridgeTextBox(const TemplateInput& input, double sx, double sy)
{
    const InputPosition& p = input.position;
    // The scaled size is made finite before rounding, since lround has no defined result for NaN
    // or infinity. A width of 333 with a factor of 1.5 is 499.5 and rounds to 500.
    return {
        {"x", webBridgeFinite(p.x)},
        {"y", webBridgeFinite(p.y)},
        {"w", webBridgeFinite(p.w)},
        {"h", webBridgeFinite(p.h)},
        {"pngWidth", std::lround(webBridgeFinite(p.w * sx))},
        {"pngHeight", std::lround(webBridgeFinite(p.h * sy))},
        {"textType", webBridgeUtf8(input.textType)},
        {"inTimeMs", webBridgeInTime(input)},
        {"stayTimeMs", webBridgeStayTime(input)},
        {"animationTimeMs", input.animationTimeMs},
    };
}

} // namespace

QString WebViewBridge::textBoxJson(const TemplateInput& input, bool editing) const
{
    WebBridgeJson box = webBridgeTextBox(input, scaleX_, scaleY_);
    webBridgeAddStyle(box, input, scaleX_, scaleY_);
    // The input's colour is already text and passes through unchanged, whereas the items of a
    // sequence hold ARGB numbers that go through rgbaText.
    box["textColor"] = webBridgeUtf8(input.textColor);
    box["animation"] = webBridgeUtf8(input.animation);
    box["editing"] = editing;
    return webBridgeJsonText(box);
}

QString WebViewBridge::textItemsJson(const TemplateInput& input) const
{
    WebBridgeJson items = WebBridgeJson::array();
    // Items keep their order in the array. Each has its own style and duration, but the animation
    // is taken from the input for all of them.
    for (const TextDataItem& item : input.textItems) {
        WebBridgeJson map = {{"text", webBridgeUtf8(item.text)}};
        webBridgeAddStyle(map, item, scaleX_, scaleY_);
        map["textColor"] = webBridgeUtf8(rgbaText(item.color));
        map["animation"] = webBridgeUtf8(input.animation);
        map["duration"] = item.duration;
        items.push_back(std::move(map));
    }
    return webBridgeJsonText(items);
}

QString WebViewBridge::textSequenceBoxJson(const TemplateInput& input) const
{
    // No style keys here, as each item of the sequence brings its own.
    return webBridgeJsonText(webBridgeTextBox(input, scaleX_, scaleY_));
}

void WebViewBridge::updateTextInput(int inputIndex, const QString& text, const TemplateInput& input, bool editing)
{
    // The text and the JSON are filled in together in one pass, so a "%3" typed by the user is not
    // replaced by the JSON. The page gets the JSON as a string literal, not as an object.
    call(QStringLiteral("HostBridge.updateTextInput(%1, %2, %3);")
             .arg(inputIndex)
             .arg(JsLiteral::quoted(text), JsLiteral::quoted(textBoxJson(input, editing))));
}

void WebViewBridge::updateTextSequence(int inputIndex, const TemplateInput& input)
{
    call(QStringLiteral("HostBridge.updateTextSequence(%1, %2, %3);")
             .arg(inputIndex)
             .arg(JsLiteral::quoted(textItemsJson(input)), JsLiteral::quoted(textSequenceBoxJson(input))));
}

void WebViewBridge::restartLayerAnimation(int inputIndex)
{
    call(QStringLiteral("HostBridge.restartLayerAnimation(%1);").arg(inputIndex));
}

void WebViewBridge::restartAnimations() { call(QStringLiteral("HostBridge.restartAnimations();")); }

// ---------------------------------------------------------------- fonts

bool WebViewBridge::isBuiltInFamily(const QString& family)
{
    // Fonts in this list are never sent to the page. The match is exact, including case, so
    // "arial" would be looked up like any other family.
    static const QStringList kFamilies = {
        QStringLiteral("Arial"),   QStringLiteral("Helvetica"), QStringLiteral("Times New Roman"),
        QStringLiteral("Courier New"), QStringLiteral("Georgia"), QStringLiteral("Verdana"),
        QStringLiteral("Impact"),  QStringLiteral("Comic Sans MS"), QStringLiteral("Trebuchet MS"),
        QStringLiteral("Roboto"),
    };
    return kFamilies.contains(family);
}

QCoro::Task<void> WebViewBridge::ensureFontInWebview(QString family, bool italic, int weight)
{
    if (isBuiltInFamily(family))
        co_return;
    // Each combination of family, weight and slant is sent on its own; for example, Lato at 700 in
    // italic has the key Lato|700|i.
    const QString key = family + QLatin1Char('|') + QString::number(weight) + QLatin1Char('|')
                        + (italic ? QLatin1Char('i') : QLatin1Char('n'));
    if (loadedFonts_.count(key))
        co_return;
    const QString described = QLatin1Char('"') + family + QStringLiteral("\" w") + QString::number(weight)
                              + (italic ? QStringLiteral(" italic") : QString());
    QPointer<WebViewBridge> self(this);
    try {
        const std::optional<QByteArray> bytes = FontService::getFontBytes(family, italic, weight);
        if (!bytes || bytes->isEmpty()) {
            // Nothing is recorded in this case, so a later call looks for the font again.
            AppLogger::info(kWebBridgeTag, QStringLiteral("WebViewBridge: no TTF for ") + described + QStringLiteral(", skipping"));
            co_return;
        }
        // Recorded before the wait, so a second call during the send does not send again;
        // dropped again when the bridge went away meanwhile.
        loadedFonts_.insert(key);
        // Base64 has no quotes or backslashes, so plain single quotes are enough for the font
        // data; the family name is free text and is escaped.
        auto send = evaluate(QStringLiteral("HostBridge.loadFont(%1, '%2', %3, '%4');")
                              .arg(JsLiteral::quoted(family), QString::fromLatin1(bytes->toBase64()))
                              .arg(weight)
                              .arg(italic ? QStringLiteral("italic") : QStringLiteral("normal")));
        co_await send;
        if (!self)
            co_return;
        if (disposed_) {
            loadedFonts_.erase(key);
            co_return;
        }
        AppLogger::info(kWebBridgeTag, QStringLiteral("WebViewBridge: injected font ") + described
                                           + QStringLiteral(" (%1 bytes)").arg(bytes->size()));
    } catch (const std::exception& e) {
        // Forgetting the key lets a later call try again. The bridge may be gone by now, hence the
        // test before touching the set.
        if (self)
            loadedFonts_.erase(key);
        AppLogger::warn(kWebBridgeTag, QStringLiteral("WebViewBridge.ensureFontInWebview error [%1 w%2]: %3")
                                           .arg(family)
                                           .arg(weight)
                                           .arg(QString::fromUtf8(e.what())));
    }
}

QCoro::Task<void> WebViewBridge::flushPendingTextPngs()
{
    if (disposed_)
        co_return;
    QPointer<WebViewBridge> self(this);
    auto flush = evaluate(QStringLiteral("TextPngBridge.flushAll();"));
    co_await flush;
    if (!self)
        co_return;
    // The wait above ends when the script has been evaluated, which says nothing of work it left
    // running in the page; this fixed pause gives that work time but does not confirm that it
    // finished.
    auto settle = QCoro::sleepFor(std::chrono::milliseconds(kFlushSettleMs));
    co_await settle;
}

// ---------------------------------------------------------------- logo, band, stickers

void WebViewBridge::updateLogo(bool isImage, const QString& url, double aspectRatio, double posX, double posY, double scale)
{
    const WebBridgeJson map = {{"url", webBridgeUtf8(url)},
                               {"isImage", isImage},
                               {"posX", webBridgeFinite(posX)},
                               {"posY", webBridgeFinite(posY)},
                               {"scale", webBridgeFinite(scale)},
                               {"aspectRatio", webBridgeFinite(aspectRatio)}};
    call(QStringLiteral("HostBridge.updateLogo(%1);").arg(JsLiteral::quoted(webBridgeJsonText(map))));
}

void WebViewBridge::updateLogoTransform(double posX, double posY, double scale)
{
    // Sends only the place and size, as bare numbers, so dragging or scaling does not have to pass
    // the picture's URL again.
    call(QStringLiteral("HostBridge.updateLogoTransform(%1, %2, %3);")
             .arg(JsLiteral::number(posX), JsLiteral::number(posY), JsLiteral::number(scale)));
}

void WebViewBridge::clearLogo() { call(QStringLiteral("HostBridge.clearLogo();")); }

void WebViewBridge::showLBandItem(const CanvasBandPreview& band)
{
    const WebBridgeJson map = {{"lbandW", band.lbandW},
                               {"lbandH", band.lbandH},
                               {"imageUrl", webBridgeUtf8(band.imageUrl)},
                               {"durationMs", band.durationMs},
                               {"lbandStretch", band.stretch},
                               {"lbandBannerTop", band.bannerTop}};
    call(QStringLiteral("HostBridge.showLBandItem(%1);").arg(JsLiteral::quoted(webBridgeJsonText(map))));
}

void WebViewBridge::clearLBandPreview() { call(QStringLiteral("HostBridge.clearLBandPreview();")); }

void WebViewBridge::updateSticker(const CanvasSticker& s)
{
    // The id is what previewStickerAnimation and setStickerSelected pass later to name this
    // sticker. Non-finite numbers are sent as 0.
    const WebBridgeJson map = {{"id", webBridgeUtf8(s.id)},
                               {"imageUrl", webBridgeUtf8(s.imageUrl)},
                               {"posX", webBridgeFinite(s.posX)},
                               {"posY", webBridgeFinite(s.posY)},
                               {"scale", webBridgeFinite(s.scale)},
                               {"displayMode", webBridgeUtf8(s.displayMode)},
                               {"inDelay", webBridgeFinite(s.inDelay)},
                               {"stayTime", webBridgeFinite(s.stayTime)},
                               {"repeatTime", webBridgeFinite(s.repeatTime)},
                               {"inAnimation", webBridgeUtf8(s.inAnimation)},
                               {"outAnimation", webBridgeUtf8(s.outAnimation)},
                               {"inAnimDuration", webBridgeFinite(s.inAnimDuration)},
                               {"outAnimDuration", webBridgeFinite(s.outAnimDuration)},
                               {"selected", s.selected}};
    call(QStringLiteral("HostBridge.updateSticker(%1);").arg(JsLiteral::quoted(webBridgeJsonText(map))));
}

void WebViewBridge::clearStickers() { call(QStringLiteral("HostBridge.clearStickers();")); }

void WebViewBridge::previewStickerAnimation(const QString& stickerId)
{
    call(QStringLiteral("HostBridge.previewStickerAnimation(%1);").arg(JsLiteral::quoted(stickerId)));
}

void WebViewBridge::setStickerSelected(const QString& stickerId)
{
    call(QStringLiteral("HostBridge.setStickerSelected(%1);").arg(JsLiteral::quoted(stickerId)));
}

void WebViewBridge::setStickerDragEnabled(bool on)
{
    call(QStringLiteral("HostBridge.setStickerDragEnabled(%1);").arg(JsLiteral::flag(on)));
}

void WebViewBridge::setTimestampDragEnabled(bool on)
{
    call(QStringLiteral("HostBridge.setTimestampDragEnabled(%1);").arg(JsLiteral::flag(on)));
}

void WebViewBridge::clearTimestamp() { call(QStringLiteral("HostBridge.clearTimestamp();")); }
void WebViewBridge::playVideo() { call(QStringLiteral("HostBridge.playVideo();")); }
// Addressed to the page's CanvasCompositor object directly, not to HostBridge like playVideo.
void WebViewBridge::reloadVideo() { call(QStringLiteral("CanvasCompositor.reloadVideo();")); }
