/*
 * Puts a template's preview on the render engine's canvas as named layers: inputs, graphics,
 * texts, logo, band and stickers. initTemplate starts the canvas, fills the media inputs with a
 * grey placeholder and loads the graphics; later calls replace or move single layers by id.
 * Coroutines note the shared life record and its generation first and check them after waiting, so
 * a newer template or a disposal makes late results drop out. Boxes of content layers are kept as
 * laid out, before any shrinking, so a band can come and go without rounding errors piling up.
 * Timers turn text sequences, animate layers and tie texts to the clock of a graphics video.
 */
#include "app/services/native_canvas_bridge.h"

#include "app/models/gfx_chroma_colour.h"

#include <qcoro/qcorotask.h>

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <cmath>

#include "app/models/template_model.h"
#include "app/utils/app_dirs.h"
#include "app/services/editor_canvas_service.h"
#include "app/services/export_cmd_builder.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/text_renderer.h"
#include "app/services/thumbnail_file_store.h"
#include "app/utils/logged_task.h"

// The texts that take turns in one text input. The count and the current position run over the
// non-blank items alone. The started flag tells whether the text has already been revealed by the
// graphics video: the first reveal keeps the current item, later ones move on to the next.
struct NativeCanvasBridge::TextSequence {
    TemplateInput input;
    int count = 0;
    int current = 0;
    qint64 shownAt = 0;
    bool started = false;
};

namespace {

// Halves go away from zero: 2.5 gives 3 and -2.5 gives -3.
int ncRound(double v) { return int(std::lround(v)); }

// Items of nothing but white space do not count, so a sequence has no empty turns.
int ncNonBlankItems(const TemplateInput& input)
{
    return int(std::count_if(input.textItems.begin(), input.textItems.end(),
                             [](const TextDataItem& t) { return !t.text.trimmed().isEmpty(); }));
}

// Finds the k-th item in the same counting as ncNonBlankItems: for "A", " ", "B", k = 1 gives "B".
// The counter drops at non-blank items alone, because the left side of the && is tested first.
// Null when k is past the end; the pointer leads into the input and lives no longer than it.
const TextDataItem* ncNonBlankItem(const TemplateInput& input, int k)
{
    for (const TextDataItem& t : input.textItems)
        if (!t.text.trimmed().isEmpty() && k-- == 0)
            return &t;
    return nullptr;
}

// The offsets of a frame are fractions of the rectangle's own size, so an animation looks alike at
// any scale: dx = -0.5 moves a box 200 wide from x = 100 to x = 0. The size stays as it is.
QRect ncMovedBy(const QRect& r, const CanvasFrame& f)
{
    return {r.x() + ncRound(f.dx * r.width()), r.y() + ncRound(f.dy * r.height()), r.width(), r.height()};
}

// An empty alpha or visibility stays unset in the update, so that a caller who moves a layer does
// not also state how it is to be seen.
EditorCanvasService::LayerUpdate ncPlaced(const QString& id, const QRect& r, std::optional<double> alpha,
                                        std::optional<bool> visible)
{
    EditorCanvasService::LayerUpdate u;
    u.id = id;
    u.x = r.x();
    u.y = r.y();
    u.w = r.width();
    u.h = r.height();
    u.alpha = alpha;
    u.visible = visible;
    return u;
}

// A colour that does not read keys green, the usual key of these designs.
std::uint32_t ncChromaColour(const Json& value)
{
    return gfxChromaColour(value).value_or(0xFF00FF00u);
}

// A missing key and a value of another type, such as the text "0.3", both give nothing instead of
// an exception.
std::optional<double> ncNumberAt(const Json& map, const char* key)
{
    auto it = map.find(key);
    if (it == map.end() || !it->is_number())
        return std::nullopt;
    return it->get<double>();
}

} // namespace

// The timers are set up but not started here; the sync methods start and stop them as there is
// work. The band timer gets no handler yet, because showBand connects one that carries the
// generation of its band.
NativeCanvasBridge::NativeCanvasBridge(QObject* parent)
    : QObject(parent), sequenceTimer_(new QTimer(this)), gfxTextTimer_(new QTimer(this)), bandTimer_(new QTimer(this)),
      ticker_(new QTimer(this))
{
    sequenceTimer_->setInterval(250);
    connect(sequenceTimer_, &QTimer::timeout, this, [this] { sequenceTick(); });
    gfxTextTimer_->setInterval(50);
    connect(gfxTextTimer_, &QTimer::timeout, this, [this] { launch(syncTextToGfx()); });
    bandTimer_->setSingleShot(true);
    ticker_->setInterval(50);
    connect(ticker_, &QTimer::timeout, this, [this] { tick(); });
}

// dispose returns at once on a second call, so an owner may call it before the destructor does.
NativeCanvasBridge::~NativeCanvasBridge() { dispose(); }

// Starts a coroutine nobody waits for. What it does after a wait may run once this object is gone,
// hence the life checks in the coroutines.
void NativeCanvasBridge::launch(QCoro::Task<void> task) { runLogged(std::move(task), "[NativeCanvas]"); }

bool NativeCanvasBridge::tickerRunning() const { return ticker_->isActive(); }
bool NativeCanvasBridge::gfxTextTimerRunning() const { return gfxTextTimer_->isActive(); }
bool NativeCanvasBridge::sequenceTimerRunning() const { return sequenceTimer_->isActive(); }

// ---------------------------------------------------------------- template

QCoro::Task<void> NativeCanvasBridge::initTemplate(TemplateModel templ)
{
    // This copy of the pointer keeps the life record alive in the coroutine's frame. After a wait
    // the object itself may be destroyed, so the record is asked before any member is touched.
    const std::shared_ptr<const Life> life = life_;
    if (life_->disposed)
        co_return;
    // Raising the generation makes coroutines started for the former template stop at their next
    // check. The texts are reset right after it, so none of those coroutines can refill the lists.
    const int generation = ++life_->generation;
    resetTextState();
    template_ = std::make_unique<TemplateModel>(templ);
    // Refers to the parameter, which lives in the coroutine's frame, and so stays valid over the
    // waits below even if template_ is replaced meanwhile.
    const TemplateJson& body = templ.json;
    // Width and height fall back separately: a template with width 1920 and height 0 gets 1920 x
    // 720.
    canvasW_ = body.width > 0 ? body.width : 1280;
    canvasH_ = body.height > 0 ? body.height : 720;
    QStringList list;
    for (const TemplateInput& in : body.inputs)
        list << QStringLiteral("%1(%2,%3 %4x%5)")
                    .arg(in.type == InputType::textInput ? QStringLiteral("text")
                         : in.type == InputType::video   ? QStringLiteral("video")
                         : in.type == InputType::sticker ? QStringLiteral("sticker")
                         : in.type == InputType::audio   ? QStringLiteral("audio")
                                                         : QStringLiteral("unknown"))
                    .arg(ncRound(in.position.x))
                    .arg(ncRound(in.position.y))
                    .arg(ncRound(in.position.w))
                    .arg(ncRound(in.position.h));
    qInfo().noquote() << QStringLiteral("[NativeCanvas] template canvas=%1x%2 project=%3 inputs=%4")
                             .arg(canvasW_)
                             .arg(canvasH_)
                             .arg(templ.size, list.join(QLatin1Char(' ')));
    auto start = EditorCanvasService::start(canvasW_, canvasH_, this);
    const std::optional<qint64> id = co_await start;
    // Another template or a disposal may have come while the canvas was starting; its id must then
    // not be published.
    if (!life->current(generation))
        co_return;
    // The change is announced even when the start gave no id, so listeners learn of the failure
    // too. Without an id no layers are placed.
    textureId_ = id;
    emit textureIdChanged();
    if (!id)
        co_return;
    auto background = EditorCanvasService::setBackground(0xFF000000u);
    co_await background;
    const QString placeholder = placeholderPath();
    for (int i = 0; i < int(body.inputs.size()); ++i) {
        // inputBox and inputZ read template_, which is this template only while the generation is
        // current. The check therefore stands before each use and not just once before the loop.
        if (!life->current(generation))
            co_return;
        // A text input gets no placeholder: its layer comes with its first rendered picture.
        if (body.inputs[size_t(i)].type == InputType::textInput)
            continue;
        auto set = setContentImage(QStringLiteral("input_%1").arg(i), placeholder, inputBox(i), inputZ(i));
        co_await set;
    }
    if (!life->current(generation))
        co_return;
    auto gfx = loadGfx(templ, generation);
    co_await gfx;
}

// Needs a loaded template and an index within its inputs; at() throws for any other index. The box
// is in canvas pixels, before any shrinking for a band.
QRect NativeCanvasBridge::inputBox(int index) const
{
    const InputPosition& p = template_->json.inputs.at(size_t(index)).position;
    return {ncRound(p.x), ncRound(p.y), ncRound(p.w), ncRound(p.h)};
}

// Sticker inputs count from a base of their own. Adding the index gives inputs of the same kind
// different depths, in the order of the template.
int NativeCanvasBridge::inputZ(int index) const
{
    const bool sticker = template_->json.inputs.at(size_t(index)).type == InputType::sticker;
    return (sticker ? kStickerInputZ : kInputZ) + index;
}

// Takes the template by value, since it may set the cached path on its own copy. Without graphics
// nothing is changed: resetTextState has already cleared the video flag, so texts show at once.
QCoro::Task<void> NativeCanvasBridge::loadGfx(TemplateModel templ, int generation)
{
    const std::shared_ptr<const Life> life = life_;
    if (templ.gfxPath().isEmpty())
        co_return;
    // A graphics file that is already on this machine needs no download.
    if (!templ.cachedGfxPath && QFileInfo(templ.gfxPath()).isAbsolute() && QFileInfo::exists(templ.gfxPath()))
        templ.cachedGfxPath = templ.gfxPath();
    auto resolve = ExportCmdBuilder::resolveGfxAsset(templ);
    const QString path = co_await resolve;
    qInfo().noquote() << "[NativeCanvas] graphics" << templ.gfxPath() << "->" << (path.isEmpty() ? QStringLiteral("(none)") : path);
    // The graphics may have taken long to arrive, and an empty path means there are none to show.
    if (!life->current(generation) || path.isEmpty())
        co_return;
    const QRect full(0, 0, canvasW_, canvasH_);
    if (templ.json.isVideo) {
        // Set before the layer is sent, so that a text whose rendering ends in the meantime
        // already starts out hidden and waits for the video's clock.
        gfxIsVideo_ = true;
        EditorCanvasService::VideoLayer layer;
        layer.keyMode = 2;
        // A chroma object selects key mode 1 and brings its own settings; without one the layer
        // goes out with mode 2 and no settings. Threshold, softness and spill stay unset when
        // missing or not numbers.
        if (templ.hasChromaGfx() && templ.gfxChroma()->is_object()) {
            const Json& chroma = *templ.gfxChroma();
            layer.keyMode = 1;
            if (auto it = chroma.find("color"); it != chroma.end())
                layer.keyColor = ncChromaColour(*it);
            layer.threshold = ncNumberAt(chroma, "threshold");
            layer.softness = ncNumberAt(chroma, "softness");
            layer.spill = ncNumberAt(chroma, "spill");
        }
        // setContentImage notes the box for pictures, but a video layer does not pass through it.
        // Without this entry setShrink would leave the graphics at full size beside a band.
        contentRects_[QStringLiteral("gfx")] = full;
        const QRect r = applyShrink(full);
        layer.id = QStringLiteral("gfx");
        layer.path = path;
        layer.x = r.x();
        layer.y = r.y();
        layer.w = r.width();
        layer.h = r.height();
        layer.z = kGfxZ;
        auto set = EditorCanvasService::setVideoLayer(layer);
        co_await set;
        // Asking for disposal alone is enough here: syncGfxTextTimer goes by the present state,
        // which is also right if a newer template has taken over.
        if (!life->disposed)
            syncGfxTextTimer();
        co_return;
    }
    gfxIsVideo_ = false;
    // A still picture has no clock to wait for, so this stops the text timer and forgets which
    // texts it had revealed.
    syncGfxTextTimer();
    auto set = setContentImage(QStringLiteral("gfx"), path, full, kGfxZ);
    co_await set;
}

// ---------------------------------------------------------------- content layers

QRect NativeCanvasBridge::applyShrink(const QRect& r) const
{
    // Scales a canvas box into the area a band leaves free, then moves it there. With 1280 x 720
    // and a shrink of 320 left and 180 below, both factors are 0.75: the box 400 x 100 at (100,
    // 200) becomes 300 x 75 at (395, 150). Sides stay at least 1 pixel.
    return {shrinkLeft_ + ncRound(r.x() * shrinkSx_), shrinkTop_ + ncRound(r.y() * shrinkSy_),
            std::clamp(ncRound(r.width() * shrinkSx_), 1, 1048576), std::clamp(ncRound(r.height() * shrinkSy_), 1, 1048576)};
}

// Places or replaces a content layer and remembers its box as given, not as shrunk, so that a
// later setShrink starts from the true layout.
QCoro::Task<void> NativeCanvasBridge::setContentImage(QString id, QString path, QRect box, int z, QString enterAnim,
                                                      QString fit, bool visible)
{
    contentRects_[id] = box;
    QRect r = applyShrink(box);
    double alpha = 1;
    if (!CanvasAnimation::isNone(enterAnim)) {
        // An animated layer is placed at the first frame of its entry. Placed at rest, it would
        // flash there until the ticker moved it back to the start.
        const CanvasFrame f = CanvasAnimation::enterFrame(enterAnim, 0);
        r = ncMovedBy(r, f);
        alpha = f.alpha;
    }
    auto set = EditorCanvasService::setImageLayer({id, path, r.x(), r.y(), r.width(), r.height(), z, fit, alpha, visible});
    co_await set;
}

void NativeCanvasBridge::removeContentLayer(const QString& id)
{
    // With the box gone, setShrink no longer updates the layer and tickTextAnims drops an
    // animation still running on it.
    contentRects_.erase(id);
    launch(EditorCanvasService::removeLayer(id));
}

// Makes room for a band: leftW pixels at the left, and bandH pixels at the top for a top banner,
// otherwise at the bottom. Layers listed in contentRects_ are moved; logo, stickers and the band
// are not listed there and keep their places.
void NativeCanvasBridge::setShrink(int leftW, int bandH, bool bannerTop)
{
    // The share of the canvas left for content: 320 taken from 1280 gives 0.75. A canvas without
    // size gives 1 instead of a division by zero.
    shrinkSx_ = canvasW_ < 1 ? 1 : double(canvasW_ - leftW) / canvasW_;
    shrinkSy_ = canvasH_ < 1 ? 1 : double(canvasH_ - bandH) / canvasH_;
    shrinkLeft_ = leftW;
    shrinkTop_ = bannerTop ? bandH : 0;
    for (const auto& [id, rect] : contentRects_)
        launch(EditorCanvasService::updateLayer(ncPlaced(id, applyShrink(rect), std::nullopt, std::nullopt)));
}

// An empty project id keeps thumbnails out of the project's store; setVideoPreview then writes
// them to the cache folder.
void NativeCanvasBridge::setProjectContext(const QString& projectId, int stepIndex)
{
    projectId_ = projectId;
    stepIndex_ = stepIndex;
}

void NativeCanvasBridge::setCheckerboard(bool)
{
    // The native canvas has no checkerboard: its background is always opaque black.
    launch(EditorCanvasService::setBackground(0xFF000000u));
}

// ---------------------------------------------------------------- media thumbnails

void NativeCanvasBridge::updateVideoPreview(int inputIndex, std::optional<QByteArray> jpeg, CropMode mode)
{
    launch(setVideoPreview(inputIndex, std::move(jpeg), mode));
}

QCoro::Task<void> NativeCanvasBridge::setVideoPreview(int index, std::optional<QByteArray> jpeg, CropMode mode)
{
    const std::shared_ptr<const Life> life = life_;
    // Calls before a template is loaded or for an input it lacks are ignored; inputBox would throw
    // for such an index.
    if (!template_ || index < 0 || index >= int(template_->json.inputs.size()))
        co_return;
    const int generation = life_->generation;
    const QString id = QStringLiteral("input_%1").arg(index);
    const QRect box = inputBox(index);
    const int z = inputZ(index);
    // No picture means the input was emptied: the placeholder returns, and with a project set the
    // stored thumbnail of the slot is deleted as well.
    if (!jpeg) {
        const QString placeholder = placeholderPath();
        if (!life->current(generation))
            co_return;
        auto set = setContentImage(id, placeholder, box, z);
        co_await set;
        if (!life->disposed && !projectId_.isEmpty())
            launch(ThumbnailFileStore::deleteSlot(index, projectId_, stepIndex_));
        co_return;
    }
    QString path;
    if (!projectId_.isEmpty()) {
        auto write = ThumbnailFileStore::write(*jpeg, index, projectId_, stepIndex_);
        path = (co_await write).value_or(QString());
    }
    // Reached without a project and also when the store could not write, so the preview still
    // appears from a file in the cache folder.
    if (path.isEmpty()) {
        path = QDir(pngDir()).filePath(QStringLiteral("nc_thumb_%1.jpg").arg(index));
        // QSaveFile puts the finished file in place on commit, so a half-written picture does not
        // replace the former one. If any step fails, the layer stays as it was.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(*jpeg) != jpeg->size() || !file.commit())
            co_return;
    }
    if (!life->current(generation))
        co_return;
    // Any mode other than stretch and fit is drawn as cover.
    const QString fit = mode == CropMode::stretch ? QStringLiteral("stretch")
                        : mode == CropMode::fit   ? QStringLiteral("fit")
                                                  : QStringLiteral("cover");
    auto set = setContentImage(id, path, box, z, QString(), fit);
    co_await set;
}

// ---------------------------------------------------------------- logo

void NativeCanvasBridge::updateLogo(bool isImage, const QString& url, double aspectRatio, double posX, double posY,
                                    double scale)
{
    // The logo's state goes into members first and pushLogo draws from them, so that a later move
    // or resize need not bring path and kind again.
    logoPath_ = stripFileUrl(url);
    logoIsImage_ = isImage;
    logoX_ = posX;
    logoY_ = posY;
    logoScale_ = scale;
    // The ratio is height over width. Zero, negative, infinite and NaN values become 1, a square,
    // since they would spoil the height worked out from it.
    logoAspect_ = std::isfinite(aspectRatio) && aspectRatio > 0 ? aspectRatio : 1;
    launch(pushLogo());
}

void NativeCanvasBridge::updateLogoTransform(double posX, double posY, double scale)
{
    logoX_ = posX;
    logoY_ = posY;
    logoScale_ = scale;
    launch(pushLogo());
}

void NativeCanvasBridge::clearLogo()
{
    // With the path empty, a later updateLogoTransform finds nothing to draw and does not bring
    // the logo back.
    logoPath_.clear();
    launch(EditorCanvasService::removeLayer(QStringLiteral("logo")));
}

// Position is the logo's centre and scale its width, both as shares of the canvas. On 1280 x 720,
// scale 0.2 with ratio 0.5 at (0.5, 0.1) gives 256 x 128 pixels at x = 640 - 128 = 512 and y = 72
// - 64 = 8.
QCoro::Task<void> NativeCanvasBridge::pushLogo()
{
    const std::shared_ptr<const Life> life = life_;
    if (logoPath_.isEmpty())
        co_return;
    // Copied because the member may change while a still frame is being made.
    const QString path = logoPath_;
    const bool exists = QFileInfo::exists(path);
    qInfo().noquote() << QStringLiteral("[NativeCanvas] logo path=%1 exists=%2 image=%3 pos=(%4,%5) scale=%6")
                             .arg(path, exists ? QStringLiteral("true") : QStringLiteral("false"),
                                  logoIsImage_ ? QStringLiteral("true") : QStringLiteral("false"))
                             .arg(logoX_)
                             .arg(logoY_)
                             .arg(logoScale_);
    if (!exists)
        co_return;
    const int generation = life_->generation;
    double aspect = logoAspect_;
    // A picture's real proportions win over the ratio the caller gave, which serves when the
    // file's size cannot be read.
    if (logoIsImage_)
        aspect = aspectOf(path).value_or(aspect);
    if (!life->current(generation))
        co_return;
    // The width is held to the canvas and the height to twice the canvas, each at least 1 pixel,
    // so extreme scales and ratios still give a usable layer.
    const int w = std::clamp(ncRound(canvasW_ * logoScale_), 1, std::max(1, canvasW_));
    const int h = std::clamp(ncRound(aspect * w), 1, std::max(1, 2 * canvasH_));
    const int x = ncRound(canvasW_ * logoX_ - w / 2.0);
    const int y = ncRound(canvasH_ * logoY_ - h / 2.0);
    if (logoIsImage_) {
        auto set = EditorCanvasService::setImageLayer({QStringLiteral("logo"), path, x, y, w, h, kLogoZ});
        co_await set;
        co_return;
    }
    // An mp4 plays as a video layer; any other clip is shown as a still picture of its first
    // frame, made below.
    if (path.endsWith(QLatin1String(".mp4"), Qt::CaseInsensitive)) {
        EditorCanvasService::VideoLayer layer;
        layer.id = QStringLiteral("logo");
        layer.path = path;
        layer.x = x;
        layer.y = y;
        layer.w = w;
        layer.h = h;
        layer.z = kLogoZ;
        layer.keyMode = 2;
        layer.fit = QStringLiteral("fit");
        auto set = EditorCanvasService::setVideoLayer(layer);
        co_await set;
        co_return;
    }
    auto still = stillFrame(path);
    const QString picture = co_await still;
    if (!life->current(generation))
        co_return;
    if (picture.isEmpty()) {
        qWarning().noquote() << "[NativeCanvas] logo video unusable:" << path;
        co_return;
    }
    auto set = EditorCanvasService::setImageLayer({QStringLiteral("logo"), picture, x, y, w, h, kLogoZ, QStringLiteral("fit")});
    co_await set;
}

// Gives the path of a PNG of the clip's first frame, made once and found again later by its name.
// Exceptions are caught and end, like a failed run, in an empty path, which pushLogo reports as an
// unusable logo.
QCoro::Task<QString> NativeCanvasBridge::stillFrame(QString videoPath)
{
    try {
        // Keyed by the whole path, size and change time: two clips of the same name
        // never share a picture, and a replaced clip gets a new one.
        const QFileInfo info(videoPath);
        const QByteArray key = (info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size())
                                + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch()))
                                   .toUtf8();
        // Part of the hash is enough to tell files apart in one folder. The clip's name is added
        // for a reader, cut to 40 characters to bound the length of the file name.
        const QString hash = QString::fromLatin1(QCryptographicHash::hash(key, QCryptographicHash::Sha1).toHex().left(16));
        QString base = info.fileName();
        base.replace(QLatin1Char('.'), QLatin1Char('_'));
        const QString still = QDir(pngDir()).filePath(QStringLiteral("still_%1_%2.png").arg(base.left(40), hash));
        // The size of a missing file is 0, so this one test covers both a missing picture and an
        // empty one left by a failed run.
        if (QFileInfo(still).size() > 0)
            co_return still;
        // One frame is asked for, and -y lets ffmpeg overwrite an empty leftover, which the test
        // above lets through to here.
        auto run = FFmpegService::run({QStringLiteral("-i"), videoPath, QStringLiteral("-vframes"), QStringLiteral("1"),
                                       QStringLiteral("-y"), still});
        const FFmpegService::RunResult result = co_await run;
        if (result.ok && QFileInfo(still).size() > 0)
            co_return still;
    } catch (const std::exception& e) {
        qWarning().noquote() << "[NativeCanvas] still frame failed:" << e.what();
    }
    co_return QString();
}

// ---------------------------------------------------------------- L-band and banner

void NativeCanvasBridge::showLBandItem(const CanvasBandPreview& band) { launch(showBand(band)); }

// Shows a band picture and moves the content out of its way. A width of 0 means a banner across
// the top or bottom; a width of 1 or more an L-band, whose picture fills the canvas while the
// content shrinks towards the top right. A negative width shows the full picture and leaves the
// shrink as it is.
QCoro::Task<void> NativeCanvasBridge::showBand(CanvasBandPreview band)
{
    const QString path = stripFileUrl(band.imageUrl);
    if (path.isEmpty() || band.lbandH < 1)
        co_return;
    const int generation = life_->generation;
    QRect rect(0, 0, canvasW_, canvasH_);
    int bannerH = 0;
    if (band.lbandW == 0) {
        // A banner is at most a fifth of the canvas high.
        const int most = std::clamp(ncRound(0.2 * canvasH_), 1, std::max(1, canvasH_));
        // On a canvas 720 high the limit is 144, so a banner asked for at 200 becomes 144 high,
        // and at the bottom starts at y = 576.
        bannerH = std::clamp(band.lbandH, 1, most);
        const int y = band.bannerTop ? 0 : canvasH_ - bannerH;
        if (band.stretch) {
            rect = QRect(0, y, canvasW_, bannerH);
        } else {
            const std::optional<double> aspect = aspectOf(path);
            if (!current(generation))
                co_return;
            // An unstretched banner keeps its picture's proportions and is centred: 144 high with
            // a ratio of 0.125 is 1152 wide and starts at x = 64 on a canvas of 1280. A picture
            // whose size cannot be read takes the whole width.
            const int w = aspect && *aspect > 0 ? std::clamp(ncRound(bannerH / *aspect), 1, std::max(1, canvasW_)) : canvasW_;
            rect = QRect(ncRound((canvasW_ - w) / 2.0), y, w, bannerH);
        }
    }
    if (!current(generation))
        co_return;
    launch(EditorCanvasService::setImageLayer({QStringLiteral("lband"), path, rect.x(), rect.y(), rect.width(), rect.height(), kBandZ}));
    // For a banner the limited height is passed on, not the requested one, so that the content
    // ends exactly where the banner begins.
    if (band.lbandW >= 1)
        setShrink(band.lbandW, band.lbandH, false);
    else if (band.lbandW == 0)
        setShrink(0, bannerH, band.bannerTop);
    // The former band's timeout and its handler both go. Otherwise handlers would add up, and the
    // old time limit could take away the new band.
    bandTimer_->stop();
    disconnect(bandTimer_, nullptr, this, nullptr);
    // A duration of 0 or less leaves the band up until it is cleared or replaced.
    if (band.durationMs > 0) {
        connect(bandTimer_, &QTimer::timeout, this, [this, generation] {
            if (current(generation))
                clearLBandPreview();
        });
        bandTimer_->start(band.durationMs);
    }
}

void NativeCanvasBridge::clearLBandPreview()
{
    bandTimer_->stop();
    launch(EditorCanvasService::removeLayer(QStringLiteral("lband")));
    setShrink();
}

void NativeCanvasBridge::clearTimestamp() { launch(EditorCanvasService::removeLayer(QStringLiteral("timestamp"))); }

// ---------------------------------------------------------------- texts

QCoro::Task<void> NativeCanvasBridge::ensureFontInWebview(QString, bool, int) { co_return; }
QCoro::Task<void> NativeCanvasBridge::flushPendingTextPngs() { co_return; }

// Renders a text and places it as the layer text_N. The input is noted before rendering starts, so
// that the graphics timer can decide on the text meanwhile. An empty path, whether from a blank
// text or a failed render, removes the layer.
QCoro::Task<void> NativeCanvasBridge::renderTextLayer(int index, RenderFn render, TemplateInput input, QString enterAnim,
                                                      std::function<void()> onShown)
{
    const std::shared_ptr<const Life> life = life_;
    // A text that is rendered again keeps its old place in the order and is not listed twice.
    if (!textInputs_.count(index))
        textOrder_.push_back(index);
    textInputs_[index] = std::make_unique<TemplateInput>(input);
    const int generation = life_->generation;
    QString path;
    try {
        auto task = render();
        path = co_await task;
    } catch (const std::exception& e) {
        qWarning().noquote() << "NativeCanvasBridge text render failed:" << e.what();
        path.clear();
    }
    if (!life->current(generation))
        co_return;
    const QString id = QStringLiteral("text_%1").arg(index);
    if (path.isEmpty()) {
        removeContentLayer(id);
        co_return;
    }
    const InputPosition& p = input.position;
    qInfo().noquote() << QStringLiteral("[NativeCanvas] text[%1] box=(%2,%3) %4x%5 font=%6 canvas=%7x%8")
                             .arg(index)
                             .arg(ncRound(p.x))
                             .arg(ncRound(p.y))
                             .arg(ncRound(p.w))
                             .arg(ncRound(p.h))
                             .arg(input.fontSize)
                             .arg(canvasW_)
                             .arg(canvasH_);
    // Under a graphics video a text starts hidden until syncTextToGfx reveals it at its time; one
    // already revealed or being edited must not blink out because of a new render.
    const bool visible = !gfxIsVideo_ || shown_.count(index) || editing_.count(index);
    auto set = setContentImage(id, path, QRect(ncRound(p.x), ncRound(p.y), ncRound(p.w), ncRound(p.h)), kTextZ + index,
                               enterAnim, QStringLiteral("stretch"), visible);
    co_await set;
    if (life->disposed)
        co_return;
    // The new text may be the first one, and then the graphics timer has to start now.
    syncGfxTextTimer();
    // Called once the layer is in place, so an entry animation starts its time then and loses none
    // of it to rendering.
    if (life->current(generation) && onShown)
        onShown();
}

void NativeCanvasBridge::updateTextInput(int index, const QString& text, const TemplateInput& input, bool editing)
{
    if (editing) {
        // A text being edited is left alone by syncTextToGfx and shown at once, whatever the time
        // in the graphics video. When editing ends, the clock decides again.
        editing_.insert(index);
        EditorCanvasService::LayerUpdate u;
        u.id = QStringLiteral("text_%1").arg(index);
        u.visible = true;
        launch(EditorCanvasService::updateLayer(u));
    } else {
        editing_.erase(index);
    }
    const int capW = canvasW_;
    const int capH = canvasH_;
    // The closure holds copies and no pointer to this object. renderTextLayer keeps it in its own
    // frame until the render is done, so the captures outlive the waits inside.
    RenderFn render = [index, text, input, capW, capH]() -> QCoro::Task<QString> {
        if (text.trimmed().isEmpty())
            co_return QString();
        TextStyle s;
        s.fontFamily = input.fontFamily;
        s.italic = input.isItalic;
        s.fontWeight = weight(input.fontWeight);
        s.multiLine = input.textType == QLatin1String("multiline");
        s.fontSize = input.fontSize;
        s.boxWidth = input.position.w;
        s.boxHeight = input.position.h;
        s.lineHeight = input.lineHeight;
        s.strokeEnabled = input.strokeEnabled;
        s.strokeColor = input.strokeColor;
        s.strokeWidth = input.strokeWidth;
        s.shadowEnabled = input.shadowEnabled;
        s.shadowColor = input.shadowColor;
        s.shadowBlur = input.shadowBlur;
        s.shadowDx = input.shadowDx;
        s.shadowDy = input.shadowDy;
        s.text = text;
        // Any alignment other than left and right is drawn centred.
        s.align = input.textAlign == QLatin1String("left") || input.textAlign == QLatin1String("right") ? input.textAlign
                                                                                                        : QStringLiteral("center");
        s.color = cssColor(input.textColor);
        auto task = TextRenderer::renderTextToPng(QStringLiteral("nc_text_%1.png").arg(index), pngDir(), s, capW, capH);
        co_return co_await task;
    };
    // No entry animation is passed, so that a text does not fly in anew with each change made to
    // it.
    launch(renderTextLayer(index, std::move(render), input, QString(), {}));
}

void NativeCanvasBridge::updateTextSequence(int index, const TemplateInput& input) { setSequence(index, input); }

// Two or more non-blank items start a sequence from its first item. With fewer, the sequence is
// dropped and the empty render removes the text's layer.
void NativeCanvasBridge::setSequence(int index, const TemplateInput& input)
{
    editing_.erase(index);
    const int count = ncNonBlankItems(input);
    if (count >= 2) {
        auto seq = std::make_unique<TextSequence>();
        seq->input = input;
        seq->count = count;
        // A text the graphics video has already revealed counts as started, so its next reveal
        // goes on to the following item.
        seq->started = shown_.count(index) > 0;
        sequences_[index] = std::move(seq);
        showSequenceItem(index, 0);
        syncSeqTimer();
        return;
    }
    sequences_.erase(index);
    syncSeqTimer();
    launch(renderTextLayer(index, []() -> QCoro::Task<QString> { co_return QString(); }, input, QString(), {}));
}

void NativeCanvasBridge::showSequenceItem(int index, int k)
{
    auto it = sequences_.find(index);
    if (it == sequences_.end())
        return;
    TextSequence& seq = *it->second;
    const TextDataItem* item = ncNonBlankItem(seq.input, k);
    if (!item)
        return;
    // Set before rendering starts, so sequenceTick does not ask for the same change again while a
    // slow render is under way.
    seq.shownAt = CanvasClock::nowMs();
    seq.current = k;
    // Not yet revealed by the graphics video: the item is made ready without animation, and
    // showEntering plays the entry when its time comes.
    const bool held = gfxIsVideo_ && !shown_.count(index);
    const QString anim = held ? QString() : seq.input.animation;
    const bool multi = seq.input.textType == QLatin1String("multiline");
    // The item lies inside the stored sequence, which a new setSequence may replace while the
    // rendering still needs it.
    const TextDataItem copy = *item;
    const double boxH = seq.input.position.h;
    const double boxW = seq.input.position.w;
    const int capW = canvasW_;
    const int capH = canvasH_;
    // The file name carries the item's number, so rendering the next item does not overwrite the
    // picture on show.
    RenderFn render = [index, k, multi, copy, boxH, boxW, capW, capH]() -> QCoro::Task<QString> {
        auto task = TextRenderer::renderTextItemToPng(QStringLiteral("nc_text_%1_%2.png").arg(index).arg(k), multi, copy, pngDir(),
                                                      boxH, boxW, 1, 1, capW, capH);
        co_return co_await task;
    };
    std::function<void()> onShown;
    if (!held)
        onShown = [this, index] { restartLayerAnimation(index); };
    launch(renderTextLayer(index, std::move(render), seq.input, anim, std::move(onShown)));
}

void NativeCanvasBridge::syncSeqTimer()
{
    const bool any = std::any_of(sequences_.begin(), sequences_.end(), [](const auto& e) { return e.second->count >= 2; });
    if (any && !life_->disposed) {
        // A running timer is left alone, because starting it again would put off its next tick.
        if (!sequenceTimer_->isActive())
            sequenceTimer_->start();
    } else {
        sequenceTimer_->stop();
    }
}

void NativeCanvasBridge::sequenceTick()
{
    if (life_->disposed)
        return;
    // Due changes are gathered first and made after the walk, so that showing an item cannot
    // disturb the map being walked.
    std::vector<std::pair<int, int>> due;
    for (auto& [index, seq] : sequences_) {
        if (seq->count < 2)
            continue;
        const int count = ncNonBlankItems(seq->input);
        // A text hidden by the graphics video does not move on, so no item passes unseen.
        if (seq->current >= count || (gfxIsVideo_ && !shown_.count(index)))
            continue;
        // Without a stay time an item stands for 3 seconds. The timer looks every 250 ms, so a
        // change may come up to about that much late. After the last item the remainder leads back
        // to the first: (2 + 1) % 3 = 0.
        const qint64 stay = seq->input.timing.stayTimeMs < 1 ? 3000 : seq->input.timing.stayTimeMs;
        if (CanvasClock::nowMs() - seq->shownAt >= stay)
            due.emplace_back(index, (seq->current + 1) % count);
    }
    for (const auto& [index, next] : due)
        showSequenceItem(index, next);
}

// The timer runs while there is both a graphics video and a text to reveal. Stopping it also
// forgets what was revealed, so a later video starts with its texts hidden.
void NativeCanvasBridge::syncGfxTextTimer()
{
    if (gfxIsVideo_ && !textInputs_.empty() && !life_->disposed) {
        if (!gfxTextTimer_->isActive())
            gfxTextTimer_->start();
        return;
    }
    gfxTextTimer_->stop();
    shown_.clear();
}

// Compares the graphics video's time with each text's entry time and shows or hides the texts to
// match. When the video starts over, its time falls below the entry time again: the text is
// hidden, then revealed anew, a sequence with its next item.
QCoro::Task<void> NativeCanvasBridge::syncTextToGfx()
{
    const std::shared_ptr<const Life> life = life_;
    if (life_->disposed)
        co_return;
    const int generation = life_->generation;
    auto clock = EditorCanvasService::videoTimeMs();
    const qint64 time = co_await clock;
    // A negative time gives nothing to go by, so the texts stay as they are.
    if (!life->current(generation) || time < 0)
        co_return;
    const std::vector<int> order = textOrder_;
    for (const int index : order) {
        if (!life->current(generation))
            co_return;
        auto input = textInputs_.find(index);
        if (input == textInputs_.end() || editing_.count(index))
            continue;
        const int inTime = input->second->timing.inTimeMs;
        // An entry time of 0 or less counts as 1000 ms: such a text is hidden at 900 ms and shown
        // from 1000 ms on.
        const bool show = time >= (inTime <= 0 ? 1000 : inTime);
        // Updates go out on a change alone and not on every tick, which would also restart the
        // entry animation.
        if (show == (shown_.count(index) > 0))
            continue;
        if (!show) {
            shown_.erase(index);
            EditorCanvasService::LayerUpdate u;
            u.id = QStringLiteral("text_%1").arg(index);
            u.visible = false;
            launch(EditorCanvasService::updateLayer(u));
            continue;
        }
        // Noted before the item is shown: showSequenceItem reads this set and would otherwise
        // render the text hidden and without animation.
        shown_.insert(index);
        auto seq = sequences_.find(index);
        // On the first reveal the waiting item is already in the layer and only has to enter; its
        // stay time counts from now, not from when it was rendered.
        if (seq == sequences_.end() || seq->second->count < 2 || !seq->second->started) {
            if (seq != sequences_.end()) {
                seq->second->started = true;
                seq->second->shownAt = CanvasClock::nowMs();
            }
            showEntering(index);
        } else {
            showSequenceItem(index, (seq->second->current + 1) % seq->second->count);
        }
    }
}

// Makes a finished layer visible, at the first frame of its animation if it has one. While the
// picture is still being rendered there is no box yet; renderTextLayer then finds the text in
// shown_ and places it visible.
void NativeCanvasBridge::showEntering(int index)
{
    const QString id = QStringLiteral("text_%1").arg(index);
    auto input = textInputs_.find(index);
    auto rect = contentRects_.find(id);
    EditorCanvasService::LayerUpdate u;
    u.id = id;
    u.visible = true;
    if (input != textInputs_.end() && rect != contentRects_.end() && !CanvasAnimation::isNone(input->second->animation)) {
        const CanvasFrame f = CanvasAnimation::enterFrame(input->second->animation, 0);
        restartLayerAnimation(index);
        u = ncPlaced(id, ncMovedBy(applyShrink(rect->second), f), f.alpha, true);
    }
    launch(EditorCanvasService::updateLayer(u));
}

// Starts the entry animation from its beginning, replacing one still running for this text. A
// duration below 1 ms becomes half a second.
void NativeCanvasBridge::restartLayerAnimation(int index)
{
    auto input = textInputs_.find(index);
    if (input == textInputs_.end() || CanvasAnimation::isNone(input->second->animation))
        return;
    const int ms = input->second->animationTimeMs;
    textAnims_[index] = {input->second->animation, ms < 1 ? 0.5 : ms / 1000.0, CanvasClock::nowMs()};
    syncTicker();
}

void NativeCanvasBridge::restartAnimations()
{
    for (const int index : textOrder_)
        restartLayerAnimation(index);
}

// Forgets the state of the texts, including the boxes of their layers; other boxes stay. It sends
// nothing to the canvas.
void NativeCanvasBridge::resetTextState()
{
    sequenceTimer_->stop();
    sequences_.clear();
    gfxTextTimer_->stop();
    gfxIsVideo_ = false;
    textInputs_.clear();
    textOrder_.clear();
    shown_.clear();
    editing_.clear();
    textAnims_.clear();
    for (auto it = contentRects_.begin(); it != contentRects_.end();)
        it = it->first.startsWith(QLatin1String("text_")) ? contentRects_.erase(it) : std::next(it);
}

void NativeCanvasBridge::tickTextAnims()
{
    // A copy is walked because finished animations are erased from the map inside the loop.
    const auto pending = textAnims_;
    for (const auto& [index, anim] : pending) {
        const QString id = QStringLiteral("text_%1").arg(index);
        auto rect = contentRects_.find(id);
        if (rect == contentRects_.end()) {
            textAnims_.erase(index);
            continue;
        }
        const double elapsed = (CanvasClock::nowMs() - anim.startedAt) / 1000.0;
        // An animation of 0.5 s that began 200 ms ago stands at 0.4. Reaching 1 sends the final
        // frame before the entry is dropped, so the text comes to rest at its exact place.
        const double progress = anim.durationSec <= 0 ? 1 : std::clamp(elapsed / anim.durationSec, 0.0, 1.0);
        const CanvasFrame f = CanvasAnimation::enterFrame(anim.name, progress);
        // Visibility is left out, so an animation cannot reveal a text that the graphics video
        // keeps hidden.
        launch(EditorCanvasService::updateLayer(ncPlaced(id, ncMovedBy(applyShrink(rect->second), f), f.alpha, std::nullopt)));
        if (progress >= 1)
            textAnims_.erase(index);
    }
    // Lets the ticker stop, unless a sticker still needs it.
    if (textAnims_.empty())
        syncTicker();
}

// ---------------------------------------------------------------- stickers

void NativeCanvasBridge::updateSticker(const CanvasSticker& sticker) { launch(addSticker(sticker)); }

// Adds a sticker or, for a known id, replaces its timeline and layer. A picture whose size cannot
// be read is drawn square. The ticker is looked at after the layer is placed.
QCoro::Task<void> NativeCanvasBridge::addSticker(CanvasSticker sticker)
{
    const std::shared_ptr<const Life> life = life_;
    const QString path = stripFileUrl(sticker.imageUrl);
    if (path.isEmpty())
        co_return;
    const int generation = life_->generation;
    const double aspect = aspectOf(path).value_or(1.0);
    if (!life->current(generation))
        co_return;
    CanvasStickerTimeline s;
    s.centreX = sticker.posX;
    s.centreY = sticker.posY;
    s.scale = sticker.scale;
    s.aspect = aspect;
    s.displayMode = sticker.displayMode;
    s.inDelay = sticker.inDelay;
    s.stayTime = sticker.stayTime;
    s.repeatTime = sticker.repeatTime;
    s.inAnimation = sticker.inAnimation;
    s.outAnimation = sticker.outAnimation;
    s.inDuration = sticker.inAnimDuration;
    s.outDuration = sticker.outAnimDuration;
    stickers_[sticker.id] = s;
    const QRect r = stickerRect(s);
    auto set = EditorCanvasService::setImageLayer({QStringLiteral("sticker_") + sticker.id, path, r.x(), r.y(), r.width(),
                                                   r.height(), kStickerZ});
    co_await set;
    if (!life->disposed)
        syncTicker();
}

// The box at rest, around its centre: on 1280 x 720, scale 0.25 with ratio 1 at (0.5, 0.5) gives
// 320 x 320 at (480, 200). Sides may reach twice the canvas, so a sticker can run over the edges.
QRect NativeCanvasBridge::stickerRect(const CanvasStickerTimeline& s) const
{
    const int w = std::clamp(ncRound(canvasW_ * s.scale), 1, std::max(1, 2 * canvasW_));
    const int h = std::clamp(ncRound(s.aspect * w), 1, std::max(1, 2 * canvasH_));
    return {ncRound(canvasW_ * s.centreX - w / 2.0), ncRound(canvasH_ * s.centreY - h / 2.0), w, h};
}

void NativeCanvasBridge::clearStickers()
{
    for (const auto& [id, s] : stickers_)
        launch(EditorCanvasService::removeLayer(QStringLiteral("sticker_") + id));
    stickers_.clear();
    syncTicker();
}

// The stickers share one clock, so a preview restarts the animations of all of them, whichever
// sticker is named.
void NativeCanvasBridge::previewStickerAnimation(const QString&)
{
    stickerClock_.reset();
    stickerClock_.start();
    syncTicker();
}

// Has to follow any change to the stickers or text animations. The clock pauses with the ticker,
// so sticker timelines go on where they stopped instead of jumping ahead.
void NativeCanvasBridge::syncTicker()
{
    const bool animates = std::any_of(stickers_.begin(), stickers_.end(), [](const auto& e) { return e.second.animates(); });
    if (!animates && textAnims_.empty()) {
        ticker_->stop();
        stickerClock_.pause();
        return;
    }
    if (!ticker_->isActive() && !life_->disposed) {
        stickerClock_.start();
        ticker_->start();
    }
}

void NativeCanvasBridge::tick()
{
    if (life_->disposed) {
        ticker_->stop();
        return;
    }
    // Text animations measure from their own start times, stickers below from the shared clock;
    // restarting one kind leaves the other alone.
    tickTextAnims();
    const double t = stickerClock_.elapsedMs() / 1000.0;
    for (const auto& [id, s] : stickers_) {
        if (!s.animates())
            continue;
        const CanvasFrame f = s.frameAt(t);
        // Built from the resting box each time and not from the last frame, so offsets do not add
        // up.
        launch(EditorCanvasService::updateLayer(ncPlaced(QStringLiteral("sticker_") + id, ncMovedBy(stickerRect(s), f), f.alpha, f.visible)));
    }
}

// ---------------------------------------------------------------- lifecycle

void NativeCanvasBridge::dispose()
{
    if (life_->disposed)
        return;
    // Marked before anything else is torn down, so that waiting coroutines drop out at their next
    // check and the sync methods start no timer again.
    life_->disposed = true;
    ++life_->generation;
    ticker_->stop();
    bandTimer_->stop();
    sequenceTimer_->stop();
    gfxTextTimer_->stop();
    textAnims_.clear();
    launch(EditorCanvasService::stop(this));
}

// ---------------------------------------------------------------- files and parsing

QString NativeCanvasBridge::pngDir()
{
    // Without a cache folder the pictures go to the system's temporary folder.
    const QString dir = AppDirs::cacheSubDirSync(QStringLiteral("native_canvas"));
    return dir.isEmpty() ? QDir::tempPath() : dir;
}

QString NativeCanvasBridge::placeholderPath()
{
    const QString path = QDir(pngDir()).filePath(QStringLiteral("placeholder_grey.png"));
    // Made once and used again; an empty file from a failed save is written anew. One flat colour
    // needs no more than 8 x 8 pixels, as the layer stretches it.
    if (QFileInfo(path).size() > 0)
        return path;
    QImage grey(8, 8, QImage::Format_ARGB32);
    grey.fill(QColor::fromRgba(0xFF3A3A3A));
    grey.save(path, "PNG");
    return path;
}

// Gives height over width, 0.5625 for 1920 x 1080. Results are cached by path, failures are not,
// so a file that becomes readable later is tried again.
std::optional<double> NativeCanvasBridge::aspectOf(const QString& path)
{
    if (auto it = aspectCache_.find(path); it != aspectCache_.end())
        return it->second;
    QImageReader reader(path);
    QSize size = reader.size();
    // Some formats do not tell their size without decoding, so the whole picture is read as a
    // second try.
    if (!size.isValid() || size.width() <= 0) {
        const QImage image = reader.read();
        size = image.size();
    }
    if (size.width() <= 0 || size.height() <= 0)
        return std::nullopt;
    const double aspect = double(size.height()) / size.width();
    aspectCache_[path] = aspect;
    return aspect;
}

QString NativeCanvasBridge::stripFileUrl(const QString& url)
{
    QString text = url.section(QLatin1Char('?'), 0, 0);
    if (text.startsWith(QLatin1String("file:")))
        return QUrl(text).toLocalFile();
    return text;
}

// Reads "#RRGGBB", "#AARRGGBB", "rgb(...)" and "rgba(...)" into one number with alpha in the top
// byte. Text it cannot read gives opaque white.
std::uint32_t NativeCanvasBridge::cssColor(const QString& input)
{
    const QString text = input.trimmed();
    if (text.isEmpty())
        return 0xFFFFFFFFu;
    if (text.startsWith(QLatin1Char('#'))) {
        const QString digits = text.mid(1);
        bool ok = false;
        const qulonglong v = digits.toULongLong(&ok, 16);
        if (!ok)
            return 0xFFFFFFFFu;
        // Fewer than eight digits carry no alpha, so the colour is made opaque: "#FF8000" gives
        // 0xFFFF8000.
        if (digits.size() < 8)
            return 0xFF000000u | std::uint32_t(v & 0xFFFFFFu);
        return std::uint32_t(v & 0xFFFFFFFFu);
    }
    static const QRegularExpression rgba(QStringLiteral("rgba?\\(([^)]+)\\)"));
    const QRegularExpressionMatch m = rgba.match(text);
    if (!m.hasMatch())
        return 0xFFFFFFFFu;
    QStringList parts = m.captured(1).split(QLatin1Char(','));
    for (QString& p : parts)
        p = p.trimmed();
    if (parts.size() < 3)
        return 0xFFFFFFFFu;
    auto channel = [](const QString& p) {
        bool ok = false;
        const int v = p.toInt(&ok);
        // An unreadable channel counts as 255. The mask keeps a value within its byte, so it
        // cannot spill into the neighbouring channel.
        return std::uint32_t(ok ? v : 255) & 0xFFu;
    };
    double alpha = 1;
    if (parts.size() > 3) {
        bool ok = false;
        const double a = parts[3].toDouble(&ok);
        if (ok)
            alpha = a;
    }
    // Alpha comes as a share of 1: 0.5 gives 127.5, rounded to 128, so "rgba(255, 0, 0, 0.5)"
    // becomes 0x80FF0000. Values outside 0 to 1 are held to the ends.
    const std::uint32_t a = std::uint32_t(std::clamp(ncRound(alpha * 255), 0, 255));
    return (a << 24) | (channel(parts[0]) << 16) | (channel(parts[1]) << 8) | channel(parts[2]);
}

// Full hundreds from 100 to 900 pass; anything else, such as 0 or 450, becomes 700.
int NativeCanvasBridge::weight(int value) { return value >= 100 && value <= 900 && value % 100 == 0 ? value : 700; }
