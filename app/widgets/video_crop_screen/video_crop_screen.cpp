/*
 * Walks a list of clips and pictures, lets the user choose a crop for the current one, and writes
 * the choices into a shared copy of the items. loadMedia starts an item under a new generation
 * number; the coroutines loadVideo, loadImage and seekFrame compare theirs after a wait and drop
 * results that were overtaken. Edits go to the item's Transform, and refresh brings the widgets in
 * line with it. Moving on by the button or a tile saves the crop first. closeWith ends the screen
 * once, with true, false or no value, and open then copies the items back.
 */
#include "app/widgets/video_crop_screen/video_crop_screen.h"

#include "app/config/app_theme.h"
#include "app/models/crop_data.h"
#include "app/models/video_file_item.h"
#include "app/widgets/navigator.h"
#include "app/services/frame_forge_service.h"
#include "app/services/media_service.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/services/thumbnail_file_store.h"
#include "app/services/upright_picture.h"
#include "app/widgets/desktop_scroll_wrapper.h"
#include "app/widgets/glyph_icons.h"
#include "app/widgets/video_crop_screen/crop_area_view.h"
#include "app/widgets/video_crop_screen/crop_item_tile.h"

#include <QCloseEvent>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmapCache>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QTimer>
#include <QTransform>
#include <QVBoxLayout>
#include <QtConcurrent/QtConcurrentRun>

#include <nlohmann/json.hpp>
#include <qcoro/qcorofuture.h>
#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <algorithm>

using namespace cropgeom;

namespace {

// An empty function means that the real extractor is used; the reference lets the setter swap it.
VideoCropScreen::FrameSource& cropFrameSource()
{
    static VideoCropScreen::FrameSource source;
    return source;
}

int& cropRetryDelayMs()
{
    static int ms = VideoCropScreen::kRetryMs;
    return ms;
}

VideoCropScreen::PictureDecoder& cropPictureDecoder()
{
    static VideoCropScreen::PictureDecoder decoder;
    return decoder;
}

// The path is taken by value because the coroutine goes on after the caller's statement has ended,
// and a reference could dangle across a suspension.
QCoro::Task<std::optional<VideoCropScreen::Frame>> extractCropFrame(QString path, double timeSec, bool forceSoftware)
{
    if (cropFrameSource()) {
        auto task = cropFrameSource()(path, timeSec, forceSoftware);
        co_return co_await task;
    }
    auto task = FrameForgeService::extractFrame(path, timeSec, forceSoftware);
    const auto frame = co_await task;
    if (!frame)
        co_return std::nullopt;
    co_return VideoCropScreen::Frame{frame->width, frame->height, frame->rotation, frame->rgba, frame->sampleAspect};
}

QCoro::Task<QImage> decodeCropPicture(QString path)
{
    if (cropPictureDecoder()) {
        auto task = cropPictureDecoder()(path);
        co_return co_await task;
    }
    // HEIC / HEIF through libheif, everything else through the toolkit's readers.
    QFuture<QImage> decoded = QtConcurrent::run([path] { return UprightPicture::load(path); });
    // The decode runs on a pool thread with its own copy of the path; awaiting the future lets the
    // interface go on handling events meanwhile.
    co_return co_await decoded;
}

// RGBA rows into a picture; null when the bytes do not hold exactly width x height pixels.
QImage rgbaToImage(const QByteArray& rgba, int width, int height)
{
    // Widening to qsizetype comes before the multiplication, since a count such as 40000 x 20000 x
    // 4 = 3.2 billion bytes does not fit an int.
    if (width <= 0 || height <= 0 || rgba.size() != qsizetype(width) * height * 4)
        return {};
    // This image merely points at the byte array; the copy gives the result pixels of its own,
    // valid after the array is gone.
    QImage view(reinterpret_cast<const uchar*>(rgba.constData()), width, height, width * 4, QImage::Format_RGBA8888);
    return view.copy();
}

QString lastSegmentForCrop(const QString& path)
{
    // Both separators are looked for, and the later one counts. With neither, lastIndexOf gives -1
    // and the cut at 0 keeps the whole name.
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString chipStyleForCrop(bool selected)
{
    const auto& c = AppTheme::current().colors;
    return selected ? QStringLiteral("QPushButton { background: %1; color: %2; font-weight: 600; border: none;"
                                     " border-radius: 16px; padding: 6px 14px; }")
                          .arg(c.primary.name(), c.onPrimary.name())
                    : QStringLiteral("QPushButton { background: #424242; color: #e0e0e0; border: none;"
                                     " border-radius: 16px; padding: 6px 14px; }");
}

} // namespace

void VideoCropScreen::setFrameSourceForTesting(FrameSource source)
{
    cropFrameSource() = std::move(source);
}

void VideoCropScreen::setPictureDecoderForTesting(PictureDecoder decoder)
{
    cropPictureDecoder() = std::move(decoder);
}

void VideoCropScreen::setRetryDelayForTesting(int ms)
{
    cropRetryDelayMs() = ms > 0 ? ms : kRetryMs;
}

VideoCropScreen::VideoCropScreen(std::vector<VideoFileItem> items, Options options, QWidget* parent)
    : QWidget(parent)
    , items_(std::make_shared<std::vector<VideoFileItem>>(std::move(items)))
    , options_(std::move(options))
{
    setObjectName(QStringLiteral("VideoCropScreen"));
    setFocusPolicy(Qt::StrongFocus);
    // One Transform for each item at the same index, so zoom, pan and mode are still there when
    // the user comes back to an item.
    for (const VideoFileItem& item : *items_)
        transforms_.push_back(Transform{CropView{}, item.cropMode});
    seekTimer_ = new QTimer(this);
    seekTimer_->setSingleShot(true);
    // Reads the time when the timer fires, so the last request before the pause is the one
    // extracted.
    connect(seekTimer_, &QTimer::timeout, this, [this] { seekFrame(pendingSeekSec_); });
    retryTimer_ = new QTimer(this);
    retryTimer_->setSingleShot(true);
    // The timers and widgets must exist before loadMedia, which stops the timers and calls
    // refresh.
    buildUi();
    if (!items_->empty()) {
        // An index outside the list is pulled in: 7 with three items gives 2. An empty list loads
        // nothing, and next then returns at once.
        currentIndex_ = std::clamp(options_.initialIndex, 0, int(items_->size()) - 1);
        loadMedia(currentIndex_);
    }
}

VideoCropScreen::~VideoCropScreen() = default;

// The caller's vector is copied in and written back after the screen closes, so it must stay alive
// until the task finishes. A bool is the answer of the confirm or Cancel button; no value means
// that the screen went away without such an answer.
QCoro::Task<std::optional<bool>> VideoCropScreen::open(QWidget* context, std::vector<VideoFileItem>& items,
                                                        Options options)
{
    auto* screen = new VideoCropScreen(items, std::move(options));
    // Holds the items beyond the screen's life, since the screen may be deleted before the code
    // after the wait runs.
    const auto shared = screen->items_;
    QPointer<VideoCropScreen> guard(screen);
    QVariant result;
    if (Navigator* nav = context ? Navigator::of(Navigator::pageOf(context)) : nullptr) {
        // Inside a Navigator the screen is a page and the result comes with the pop; otherwise it
        // becomes a window that deletes itself on close, and the result comes with its closed
        // signal.
        auto push = nav->pushForResult(screen);
        result = co_await push;
    } else {
        screen->setAttribute(Qt::WA_DeleteOnClose);
        // Over the window it was opened from (the studio editor is one), covering it: a
        // fixed size taller than the screen put the confirm button out of reach.
        if (QWidget* over = context ? context->window() : nullptr) {
            screen->setGeometry(over->geometry());
            screen->setWindowModality(Qt::ApplicationModal);
        } else {
            screen->resize(900, 1000);
        }
        screen->show();
        auto closing = qCoro(screen, &VideoCropScreen::closed);
        result = co_await closing;
    }
    // Done whatever the result, so crops saved and thumbnails renewed before a cancel reach the
    // caller too.
    items = *shared;
    if (result.typeId() == QMetaType::Bool)
        co_return result.toBool();
    co_return std::nullopt;
}

namespace {

// The page keeps a dark look of its own: a role colour of the light theme is drawn as
// the dark scheme has it, so that it reads on the page's black.
QColor cropPageInk(const QColor& role)
{
    return AppTheme::current().colors.dark ? role : AppTheme::inkFor(role, true);
}

} // namespace

// ---- Layout -------------------------------------------------------------------------

void VideoCropScreen::buildUi()
{
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, QColor(0x12, 0x12, 0x12));
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    col->addWidget(buildTopBar());
    col->addWidget(buildModeRow());
    area_ = new CropAreaView(this);
    // The stretch factor gives this view the spare height, so its size changes as refresh shows or
    // hides the timeline and zoom rows.
    col->addWidget(area_, 1);
    col->addWidget(buildTimelineRow());
    col->addWidget(buildZoomRow());
    col->addWidget(buildBottomBar());
}

QWidget* VideoCropScreen::buildTopBar()
{
    auto* bar = new QWidget(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 8, 8, 0);
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), bar);
    cancel->setFlat(true);
    cancel->setCursor(Qt::PointingHandCursor);
    cancel->setProperty("variant", "text");
    cancel->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-size: 15px; border: none; padding: 6px; }")
                              .arg(cropPageInk(AppTheme::current().colors.error).name()));
    connect(cancel, &QPushButton::clicked, this, &VideoCropScreen::cancel);
    title_ = new QLabel(bar);
    title_->setStyleSheet(QStringLiteral("color: white; font-size: 18px; font-weight: 600;"));
    row->addWidget(cancel);
    row->addSpacing(12);
    row->addWidget(title_, 1);
    return bar;
}

QWidget* VideoCropScreen::buildModeRow()
{
    modeRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(modeRow_);
    row->setContentsMargins(8, 0, 8, 0);
    row->addStretch();
    const std::pair<const char*, CropMode> chips[] = {
        {"\u2702  Crop", CropMode::manual}, {"\u2922  Stretch", CropMode::stretch}, {"\u29C9  Fit", CropMode::fit}};
    for (const auto& [label, mode] : chips) {
        auto* chip = new QPushButton(QString::fromUtf8(label), modeRow_);
        chip->setCursor(Qt::PointingHandCursor);
        chip->setProperty("cropMode", int(mode));
        connect(chip, &QPushButton::clicked, this, [this, mode] { chooseMode(mode); });
        modeChips_.push_back(chip);
        row->addWidget(chip);
    }
    row->addStretch();
    modeRow_->setVisible(!options_.freeCrop);
    return modeRow_;
}

QWidget* VideoCropScreen::buildTimelineRow()
{
    timelineRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(timelineRow_);
    row->setContentsMargins(12, 0, 12, 0);
    const QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    timelineIcon_ = new QLabel(timelineRow_);
    timelineTime_ = new QLabel(timelineRow_);
    timelineLength_ = new QLabel(timelineRow_);
    for (QLabel* l : {timelineIcon_, timelineTime_, timelineLength_}) {
        l->setFont(mono);
        l->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    }
    timelineSlider_ = new QSlider(Qt::Horizontal, timelineRow_);
    // sliderMoved comes from the user's dragging and not from setValue, so refresh cannot set it
    // off. A frame is extracted on release, not for each step of the drag.
    connect(timelineSlider_, &QSlider::sliderMoved, this, [this](int ms) {
        frameTimeSec_ = ms / 1000.0;
        timelineTime_->setText(QString::fromStdString(formatTimeSec(frameTimeSec_)));
    });
    connect(timelineSlider_, &QSlider::sliderReleased, this, [this] {
        frameTimeSec_ = timelineSlider_->value() / 1000.0;
        seekToTime(frameTimeSec_);
    });
    row->addWidget(timelineIcon_);
    row->addWidget(timelineTime_);
    row->addWidget(timelineSlider_, 1);
    row->addWidget(timelineLength_);
    return timelineRow_;
}

QWidget* VideoCropScreen::buildZoomRow()
{
    zoomRow_ = new QWidget(this);
    auto* row = new QHBoxLayout(zoomRow_);
    row->setContentsMargins(12, 0, 12, 0);
    auto* out = new QLabel(QStringLiteral("\u2212"), zoomRow_);
    auto* in = new QLabel(QStringLiteral("+"), zoomRow_);
    for (QLabel* l : {out, in})
        l->setStyleSheet(QStringLiteral("color: #e0e0e0; font-size: 18px;"));
    zoomSlider_ = new QSlider(Qt::Horizontal, zoomRow_);
    zoomSlider_->setRange(100, 500);
    connect(zoomSlider_, &QSlider::valueChanged, this, [this](int v) {
        // The slider holds whole hundredths while panAndZoom gives finer scales. At 1.374 the
        // slider stands at 137, a difference of 0.4, and without this test the scale could be
        // rounded to 1.37.
        if (std::abs(currentTransform().view.scale * 100 - v) >= 0.5)
            setZoom(v / 100.0);
    });
    auto* reset = new QPushButton(QStringLiteral("Reset"), zoomRow_);
    reset->setFlat(true);
    reset->setProperty("variant", "text");
    reset->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; padding: 4px 8px; }")
                             .arg(cropPageInk(AppTheme::current().colors.primary).name()));
    connect(reset, &QPushButton::clicked, this, &VideoCropScreen::resetZoom);
    row->addWidget(out);
    row->addWidget(zoomSlider_, 1);
    row->addWidget(in);
    row->addWidget(reset);
    return zoomRow_;
}

QWidget* VideoCropScreen::buildBottomBar()
{
    auto* bar = new QWidget(this);
    auto* col = new QVBoxLayout(bar);
    col->setContentsMargins(12, 4, 12, 12);
    auto* scroll = new QScrollArea(bar);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setFixedHeight(CropItemTile::kHeight + 4);
    scroll->setStyleSheet(QStringLiteral("background: transparent;"));
    auto* strip = new QWidget(scroll);
    tileLayout_ = new QHBoxLayout(strip);
    tileLayout_->setContentsMargins(0, 2, 0, 2);
    tileLayout_->setSpacing(6);
    for (int i = 0; i < int(items_->size()); ++i) {
        // Tiles are added in item order, and refreshTiles and tapTile rely on the index matching
        // items_.
        auto* tile = new CropItemTile(i, strip);
        connect(tile, &CropItemTile::tapped, this, &VideoCropScreen::tapTile);
        tileLayout_->addWidget(tile);
        tiles_.push_back(tile);
    }
    tileLayout_->addStretch();
    scroll->setWidget(strip);
    scroll->setWidgetResizable(true);
    DesktopScrollWrapper::enableDragScrolling(scroll);
    nextButton_ = new QPushButton(bar);
    nextButton_->setMinimumHeight(44);
    nextButton_->setCursor(Qt::PointingHandCursor);
    connect(nextButton_, &QPushButton::clicked, this, &VideoCropScreen::next);
    col->addWidget(scroll);
    col->addWidget(nextButton_);
    return bar;
}

// ---- State shown --------------------------------------------------------------------

void VideoCropScreen::refresh()
{
    // Sets what the widgets show from the current item and its Transform. It needs a current item,
    // so an empty list is left alone.
    if (items_->empty())
        return;
    const int n = int(items_->size());
    title_->setText(QStringLiteral("Crop (%1/%2)").arg(currentIndex_ + 1).arg(n));
    const CropMode mode = currentTransform().mode;
    for (QPushButton* chip : modeChips_)
        chip->setStyleSheet(chipStyleForCrop(chip->property("cropMode").toInt() == int(mode)));

    const bool clipShown = loaded_ && error_.isEmpty() && !isCurrentImage();
    timelineRow_->setVisible(clipShown);
    if (clipShown) {
        const double length = timelineLengthSec();
        timelineIcon_->setText(seeking_ ? QStringLiteral("\u231B") : QStringLiteral("\u25B6"));
        // The range is set before the value, because a slider cuts a value to its present range.
        // The unit is milliseconds: 12.5 s is 12500.
        timelineSlider_->setRange(0, int(std::lround(length * 1000)));
        // While the handle is held it belongs to the user; setting it here would pull it away.
        if (!timelineSlider_->isSliderDown())
            timelineSlider_->setValue(int(std::lround(std::clamp(frameTimeSec_, 0.0, length) * 1000)));
        timelineTime_->setText(QString::fromStdString(formatTimeSec(std::clamp(frameTimeSec_, 0.0, length))));
        timelineLength_->setText(QString::fromStdString(formatTimeSec(length)));
    }
    const bool manualShown = loaded_ && error_.isEmpty() && !options_.freeCrop && mode == CropMode::manual;
    zoomRow_->setVisible(manualShown);
    {
        // Without the blocker the new value would reach the slider's handler, which may call
        // setZoom and so refresh again. The scope ends the blocking right after.
        const QSignalBlocker quiet(zoomSlider_);
        zoomSlider_->setValue(int(std::lround(currentTransform().view.scale * 100)));
    }
    const bool last = isLastItem();
    const QString finish = options_.finishLabel.isEmpty() ? QStringLiteral("Import") : options_.finishLabel;
    // The following item's number, counted from one: at index 0 of 3 this reads "Next (2/3)".
    nextButton_->setText(last ? QStringLiteral("\u2714  ") + finish
                              : QStringLiteral("Next (%1/%2)  \u2192").arg(currentIndex_ + 2).arg(n));
    nextButton_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; font-size: 16px; font-weight: 600; border: none;"
                       " border-radius: 10px; }")
            .arg(last ? QStringLiteral("#2e7d32") : AppTheme::current().colors.primary.name(),
                 last ? QStringLiteral("white") : AppTheme::current().colors.onPrimary.name()));
    refreshTiles();
    area_->sync();
}

void VideoCropScreen::refreshTiles()
{
    for (int i = 0; i < int(tiles_.size()); ++i) {
        const VideoFileItem& item = (*items_)[size_t(i)];
        static_cast<CropItemTile*>(tiles_[size_t(i)])
            ->setState(item.thumbnail.value_or(QByteArray()), item.isImage, i == currentIndex_, visited_.count(i) > 0);
    }
}

// ---- Loading ------------------------------------------------------------------------

VideoFileItem& VideoCropScreen::current()
{
    return (*items_)[size_t(currentIndex_)];
}

VideoCropScreen::Transform& VideoCropScreen::currentTransform()
{
    return transforms_[size_t(currentIndex_)];
}

bool VideoCropScreen::isLastItem() const
{
    return currentIndex_ >= int(items_->size()) - 1;
}

bool VideoCropScreen::isCurrentImage() const
{
    return (*items_)[size_t(currentIndex_)].isImage;
}

double VideoCropScreen::timelineLengthSec() const
{
    const qint64 ms = (*items_)[size_t(currentIndex_)].durationMs;
    // An unknown length counts as 5 seconds, so the timeline still has a range to drag over.
    return ms > 0 ? ms / 1000.0 : 5.0;
}

std::optional<SizeD> VideoCropScreen::mediaSize() const
{
    const CropView& view = transforms_[size_t(currentIndex_)].view;
    // A picture is measured as stored, with no turn or sample aspect, matching the way
    // saveCropForCurrent treats it.
    if (isCurrentImage()) {
        if (view.sourceSize)
            return view.sourceSize;
        if (imageSize_)
            return SizeD{imageSize_->width(), imageSize_->height()};
        return std::nullopt;
    }
    return view.displaySize();
}

bool VideoCropScreen::stale(int gen) const
{
    // A coroutine passes the number it started with; loadMedia has raised loadGen_ if another load
    // began meanwhile.
    return closed_ || gen != loadGen_;
}

void VideoCropScreen::loadMedia(int index, bool automatic)
{
    retryTimer_->stop();
    seekTimer_->stop();
    imageSize_.reset();
    // From here on, results of earlier loads and seeks count as stale. This must go together with
    // the change of currentIndex_, because the coroutines take a current generation as proof that
    // their index is still the one shown.
    ++loadGen_;
    // An automatic retry keeps the count, so that failClip can stop at its limit; a load the user
    // asks for starts afresh.
    if (!automatic)
        autoRetries_ = 0;
    loaded_ = false;
    error_.clear();
    currentIndex_ = index;
    frameTimeSec_ = 0;
    seeking_ = false;
    frameImage_ = QImage();
    uprightImage_ = QImage();
    refresh();

    const VideoFileItem& item = current();
    if (!item.path.startsWith(QLatin1String("content://")) && !QFileInfo::exists(item.path)) {
        error_ = QStringLiteral("File not found");
        refresh();
        return;
    }
    if (item.isImage)
        loadImage(index, loadGen_);
    else
        loadVideo(index, loadGen_);
}

// Runs in steps between suspensions, and the screen may be closed, deleted or moved to another
// item during a wait. So after each wait self is tested first, before a member is touched, and
// then the generation.
QCoro::Task<void> VideoCropScreen::loadVideo(int index, int gen)
{
    QPointer<VideoCropScreen> self(this);
    const VideoFileItem item = (*items_)[size_t(index)];
    // The first frame shown is a fifth of the way in: a clip of 10000 ms gives 2.0 s. An unknown
    // length starts at 0.
    const double t = item.durationMs > 0 ? item.durationMs / 1000.0 * 0.2 : 0.0;
    try {
        QPixmapCache::clear();
        qInfo().noquote() << "[CropScreen] extractFrame:" << item.path;
        auto decoderTask = SettingsService::getVideoDecoder();
        const bool forceSoftware = (co_await decoderTask) == QLatin1String("software");
        if (!self || stale(gen))
            co_return;
        const QFileInfo file(item.path);
        const Json start = {{"name", lastSegmentForCrop(item.path).toStdString()},
                            {"path", item.path.toStdString()},
                            {"exists", file.exists()},
                            {"sizeBytes", file.exists() ? file.size() : 0},
                            {"forceSoftware", forceSoftware}};
        SmartLogger::info(QStringLiteral("Crop"), QStringLiteral("extractFrame start"), &start);

        auto extract = extractCropFrame(item.path, t, forceSoftware);
        const std::optional<Frame> frame = co_await extract;
        if (!self)
            co_return;
        if (gen != loadGen_) {
            qInfo().noquote() << QStringLiteral("[CropScreen] extractFrame result discarded (stale gen=%1, current=%2)")
                                     .arg(gen)
                                     .arg(loadGen_);
            co_return;
        }
        if (!frame || closed_) {
            qInfo().noquote() << "[CropScreen] extractFrame returned null";
            const QString reason = FrameForgeService::lastExtractFrameError.isEmpty()
                ? QStringLiteral("native returned null")
                : FrameForgeService::lastExtractFrameError;
            const Json data = {{"name", lastSegmentForCrop(item.path).toStdString()}, {"reason", reason.toStdString()}};
            SmartLogger::error(QStringLiteral("Crop"), QStringLiteral("extractFrame returned NULL \u2014 no frame"), &data);
            if (!closed_)
                failClip(index);
            co_return;
        }
        qInfo().noquote() << QStringLiteral("[CropScreen] frame: %1x%2 rot=%3 rgba=%4 bytes")
                                 .arg(frame->width)
                                 .arg(frame->height)
                                 .arg(frame->rotation)
                                 .arg(frame->rgba.size());
        const Json ok = {{"wxh", QStringLiteral("%1x%2").arg(frame->width).arg(frame->height).toStdString()},
                         {"rotation", frame->rotation},
                         {"rgbaBytes", frame->rgba.size()}};
        SmartLogger::info(QStringLiteral("Crop"), QStringLiteral("extractFrame OK"), &ok);
        // The pixels must be exactly what the size says: anything else is not a frame.
        if (frame->width <= 0 || frame->height <= 0 || frame->rgba.isEmpty()
            || frame->rgba.size() != qsizetype(frame->width) * frame->height * 4) {
            qInfo().noquote() << "[CropScreen] invalid frame data";
            failClip(index);
            co_return;
        }
        QImage image = rgbaToImage(frame->rgba, frame->width, frame->height);
        if (image.isNull()) {
            qInfo().noquote() << "[CropScreen] rgbaToImage failed";
            failClip(index);
            co_return;
        }
        auto persist = persistThumb(index, MediaService::shownPicture(image, frame->sampleAspect));
        co_await persist;
        if (!self)
            co_return;
        // Tested again because the user may have moved on during the write. The thumbnail stays
        // with its own item, but the frame must not replace the picture of another.
        if (stale(gen)) {
            qInfo().noquote() << QStringLiteral("[CropScreen] extractFrame result discarded (stale gen=%1, current=%2)")
                                     .arg(gen)
                                     .arg(loadGen_);
            co_return;
        }
        // persistThumb has just dealt with this item's thumbnail, so a mark left by an earlier
        // seek no longer needs a flush.
        dirtyThumbs_.erase(index);
        // acceptFrame works on currentIndex_, which equals index here because the generation is
        // still current. It runs before refresh so that the new size and image are there to be
        // drawn.
        acceptFrame(*frame, std::move(image));
        frameTimeSec_ = t;
        loaded_ = true;
        autoRetries_ = 0;
        refresh();
    } catch (const std::exception& e) {
        // loadMedia does not await this task, so an exception has to be turned into the error
        // state here to be seen by the user.
        qWarning().noquote() << "[CropScreen] _loadVideo error:" << e.what();
        if (self && !stale(gen))
            failClip(index);
    }
}

void VideoCropScreen::acceptFrame(const Frame& frame, QImage image)
{
    frameImage_ = std::move(image);
    CropView& view = transforms_[size_t(currentIndex_)].view;
    view.sourceSize = SizeD{double(frame.width), double(frame.height)};
    view.sampleAspect = frame.sampleAspect > 0 ? frame.sampleAspect : 1.0;
    view.setRotation(frame.rotation);
    // The sides are swapped for an odd number of quarter turns: 1920 x 1080 with rotation 90 gives
    // 1080 x 1920. Pixels that are not square are not stretched here; the view carries the aspect.
    uprightImage_ = view.quarterTurns ? frameImage_.transformed(QTransform().rotate(90.0 * view.quarterTurns))
                                      : frameImage_;
    qInfo().noquote() << QStringLiteral("[CropScreen] frame ready: %1x%2 rot=%3 qturns=%4")
                             .arg(frame.width)
                             .arg(frame.height)
                             .arg(frame.rotation)
                             .arg(view.quarterTurns);
}

QCoro::Task<void> VideoCropScreen::loadImage(int index, int gen)
{
    QPointer<VideoCropScreen> self(this);
    const QString path = (*items_)[size_t(index)].path;
    try {
        auto decode = decodeCropPicture(path);
        QImage image = co_await decode;
        if (!self || stale(gen))
            co_return; // another item was opened meanwhile: this picture is not its
        if (image.isNull()) {
            error_ = QStringLiteral("Cannot load image");
            refresh();
            co_return;
        }
        auto persist = persistThumb(index, image);
        co_await persist;
        if (!self || stale(gen))
            co_return;
        dirtyThumbs_.erase(index);
        imageSize_ = QSizeF(image.size());
        // The size is recorded from the full decode, before any scaling down. A 6000 x 4000
        // picture is drawn from 2048 x 1365 pixels, yet its crop is still counted in 6000 x 4000.
        transforms_[size_t(index)].view.sourceSize = SizeD{double(image.width()), double(image.height())};
        // Drawn at most about screen size: the decode serves the size and the thumbnail.
        uprightImage_ = std::max(image.width(), image.height()) > 2048
            ? image.scaled(2048, 2048, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : std::move(image);
        loaded_ = true;
        refresh();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[CropScreen] _loadImage error:" << e.what();
        if (self && !stale(gen)) {
            error_ = QStringLiteral("Cannot load image");
            refresh();
        }
    }
}

void VideoCropScreen::failClip(int index)
{
    error_ = QStringLiteral("Cannot load video");
    loaded_ = false;
    refresh();
    retryTimer_->stop();
    // An earlier failure may have left its handler connected; without this, one timeout would run
    // several handlers, some perhaps with another index.
    QObject::disconnect(retryTimer_, nullptr, this, nullptr);
    // A clip that never decodes is tried a few more times by itself, not for ever;
    // "Retry" always works.
    if (autoRetries_ >= kMaxAutoRetries)
        return;
    connect(retryTimer_, &QTimer::timeout, this, [this, index] {
        // Reloads just when this item is still shown with its error, so that a late timeout cannot
        // pull the user back to it.
        if (closed_ || currentIndex_ != index || error_.isEmpty())
            return;
        ++autoRetries_;
        qInfo().noquote() << "[CropScreen] auto-retry for index" << index;
        // Passing true keeps autoRetries_, raised just above; a plain load would set it to 0, and
        // a clip that keeps failing would be retried without end.
        loadMedia(index, true);
    });
    retryTimer_->start(cropRetryDelayMs());
}

void VideoCropScreen::retry()
{
    retryTimer_->stop();
    // Not automatic, so a fresh set of automatic tries follows if it fails again.
    loadMedia(currentIndex_);
}

// ---- Thumbnails ---------------------------------------------------------------------

QCoro::Task<void> VideoCropScreen::persistThumb(int index, QImage image)
{
    // Stays empty if scaling fails or throws, and the item then keeps the thumbnail it had.
    std::optional<QByteArray> bytes;
    try {
        bytes = MediaService::downsamplePng(image);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[CropScreen] _downsamplePngBytes error:" << e.what();
    }
    if (!bytes)
        co_return;
    // A share of the list taken before the wait: afterwards the code uses this copy and no member,
    // so the write may finish after the screen is deleted.
    const auto items = items_;
    VideoFileItem& item = (*items)[size_t(index)];
    item.thumbnail = *bytes;
    item.thumbnailPreCropped = false;
    if (!options_.projectId)
        co_return;
    auto write = ThumbnailFileStore::writeFileThumb(*bytes, item.id, *options_.projectId);
    const std::optional<QString> written = co_await write;
    if (written)
        (*items)[size_t(index)].thumbnailPath = *written;
}

QCoro::Task<void> VideoCropScreen::flushDirtyThumb(int index)
{
    // erase both tests and clears the mark, so a second call without a new seek writes nothing.
    if (!dirtyThumbs_.erase(index))
        co_return;
    const auto items = items_;
    const VideoFileItem& item = (*items)[size_t(index)];
    if (!options_.projectId || !item.thumbnail || item.thumbnail->isEmpty())
        co_return;
    auto write = ThumbnailFileStore::writeFileThumb(*item.thumbnail, item.id, *options_.projectId);
    const std::optional<QString> written = co_await write;
    if (written)
        (*items)[size_t(index)].thumbnailPath = *written;
}

// ---- Seeking ------------------------------------------------------------------------

void VideoCropScreen::seekToTime(double seconds)
{
    if (isCurrentImage() || !loaded_)
        return;
    // Stopping and starting again restarts the wait, so several seeks in quick succession end in a
    // single extraction, at the last time asked for.
    seekTimer_->stop();
    seeking_ = true;
    pendingSeekSec_ = seconds;
    frameTimeSec_ = seconds;
    refresh();
    seekTimer_->start(kSeekDebounceMs);
}

QCoro::Task<void> VideoCropScreen::seekFrame(double seconds)
{
    QPointer<VideoCropScreen> self(this);
    const int gen = loadGen_;
    const int index = currentIndex_;
    const QString path = current().path;
    try {
        auto decoderTask = SettingsService::getVideoDecoder();
        const bool forceSoftware = (co_await decoderTask) == QLatin1String("software");
        if (!self || stale(gen))
            co_return;
        auto extract = extractCropFrame(path, seconds, forceSoftware);
        const std::optional<Frame> frame = co_await extract;
        if (!self || stale(gen))
            co_return; // the load that changed the generation reset the seeking state
        // A missing frame, or one whose byte count does not match its size, becomes a null image,
        // and the former frame stays on view.
        QImage image = frame && frame->rgba.size() == qsizetype(frame->width) * frame->height * 4
            ? rgbaToImage(frame->rgba, frame->width, frame->height)
            : QImage();
        if (image.isNull()) {
            seeking_ = false;
            refresh();
            co_return;
        }
        // The frame is drawn with the item's existing size and rotation.
        const CropView& view = transforms_[size_t(index)].view;
        frameImage_ = image;
        uprightImage_ = view.quarterTurns ? image.transformed(QTransform().rotate(90.0 * view.quarterTurns)) : image;
        if (const auto bytes = MediaService::downsamplePng(MediaService::shownPicture(image, view.sampleAspect))) {
            (*items_)[size_t(index)].thumbnail = *bytes;
            (*items_)[size_t(index)].thumbnailPreCropped = false;
        }
        // The new thumbnail is in memory so far; the mark makes flushDirtyThumb write the file
        // when runNext goes on, which spares a write at each seek.
        dirtyThumbs_.insert(index);
        seeking_ = false;
        refresh();
    } catch (const std::exception& e) {
        qWarning().noquote() << "[CropScreen] _seekToTime error:" << e.what();
        if (self && !closed_) {
            seeking_ = false;
            refresh();
        }
    }
}

// ---- Editing ------------------------------------------------------------------------

void VideoCropScreen::chooseMode(CropMode mode)
{
    Transform& t = currentTransform();
    if (t.mode == mode)
        return;
    t.mode = mode;
    // Zoom and pan count in manual mode alone, so leaving it clears them and coming back starts
    // from the plain cover.
    if (mode != CropMode::manual) {
        t.view.scale = 1;
        t.view.offset = {};
    }
    refresh();
}

void VideoCropScreen::setZoom(double scale)
{
    // Before the area has a size there are no pan limits to compute, so the request is dropped.
    if (areaSize_.isEmpty())
        return;
    CropView& view = currentTransform().view;
    view.scale = std::clamp(scale, kZoomMin, kZoomMax);
    // Zooming out leaves less room to pan, so the offset is held again. With media drawn 800 high
    // over a box of 400 the vertical pan may reach 200; at half that zoom the media is 400 high
    // and the pan falls to 0.
    view.offset = constrainOffset(view, areaSize(), options_.cropRatio);
    refresh();
}

void VideoCropScreen::resetZoom()
{
    CropView& view = currentTransform().view;
    view.scale = 1;
    view.offset = {};
    refresh();
}

void VideoCropScreen::dragBy(PointD from, PointD delta)
{
    if (!loaded_)
        return;
    if (options_.freeCrop) {
        const auto media = mediaSize();
        if (!media || !freeRect_)
            return;
        // The handle is chosen at the start of a drag and kept, so a movement over another corner
        // does not switch to it.
        if (activeHandle_ < 0)
            activeHandle_ = hitFreeHandle(from, *freeRect_);
        if (activeHandle_ < 0)
            return;
        freeRect_ = resizeFree(*freeRect_, activeHandle_, delta, videoFitRect(areaSize(), *media));
        area_->update();
        return;
    }
    if (currentTransform().mode != CropMode::manual)
        return;
    panAndZoom(currentTransform().view, delta, 1.0, areaSize(), options_.cropRatio);
    area_->update();
}

// ---- Saving and walking -------------------------------------------------------------

void VideoCropScreen::saveCropForCurrent()
{
    const Transform& t = currentTransform();
    if (!t.view.sourceSize || t.view.sourceSize->isEmpty())
        return; // never loaded
    VideoFileItem& item = current();
    item.cropMode = t.mode;
    item.sourceWidth = int(t.view.sourceSize->width);
    item.sourceHeight = int(t.view.sourceSize->height);
    item.videoRotation = t.view.rotationDeg;
    if (options_.freeCrop && freeRect_ && !areaSize_.isEmpty()) {
        // The rectangle was drawn over the shown size but the crop counts stored pixels; both are
        // upright, hence cropIsRawSpace is false below. For a clip of 720 x 576 at 16:15 without a
        // turn these are 768 x 576 and 720 x 576.
        const SizeD shown = item.isImage ? *t.view.sourceSize : t.view.displaySize().value_or(*t.view.sourceSize);
        const SizeD stored =
            item.isImage ? *t.view.sourceSize : t.view.storedUprightSize().value_or(*t.view.sourceSize);
        const PixelCrop c = freeRectCrop(*freeRect_, areaSize(), shown, stored);
        item.cropMode = CropMode::manual;
        item.cropData = CropData{c.x, c.y, c.width, c.height};
        item.cropIsRawSpace = false;
        return;
    }
    if (t.mode == CropMode::manual) {
        // This crop lies in the stored frame with the turn undone, so it is marked as raw and has
        // to be read together with videoRotation set above.
        const PixelCrop c = calculateCropData(t.view, areaSize(), options_.cropRatio, item.isImage);
        item.cropData = CropData{c.x, c.y, c.width, c.height};
        item.cropIsRawSpace = true;
    } else {
        // Stretch and fit carry no rectangle, and one left from an earlier manual crop must not
        // stay with them.
        item.cropData.reset();
    }
    qInfo().noquote() << QStringLiteral("[CDEBUG] CROP_SAVE mode=%1 crop=%2 srcW=%3 srcH=%4 rot=%5 rawSpace=%6")
                             .arg(cropModeName(item.cropMode),
                                  item.cropData ? item.cropData->toString() : QStringLiteral("null"))
                             .arg(*item.sourceWidth)
                             .arg(*item.sourceHeight)
                             .arg(item.videoRotation)
                             .arg(item.cropIsRawSpace ? QStringLiteral("true") : QStringLiteral("false"));
}

void VideoCropScreen::next()
{
    // busy_ keeps a second click from starting another runNext while the first waits for its
    // flush.
    if (busy_ || closed_ || items_->empty())
        return;
    runNext();
}

QCoro::Task<void> VideoCropScreen::runNext()
{
    QPointer<VideoCropScreen> self(this);
    busy_ = true;
    try {
        // Saved before anything else, because loadMedia moves currentIndex_ and saveCropForCurrent
        // reads it.
        saveCropForCurrent();
        auto flush = flushDirtyThumb(currentIndex_);
        co_await flush;
        if (!self)
            co_return;
        // The screen can be closed during the flush; going on would load an item into a closed
        // screen.
        if (closed_) {
            busy_ = false;
            co_return;
        }
        visited_.insert(currentIndex_);
        if (!isLastItem())
            loadMedia(currentIndex_ + 1);
        else
            closeWith(true);
    } catch (const std::exception& e) {
        qWarning().noquote() << "[CropScreen] next failed:" << e.what();
    }
    // closeWith may lead to the screen's deletion, so the pointer is tested again before busy_ is
    // written.
    if (self)
        busy_ = false;
}

void VideoCropScreen::tapTile(int index)
{
    if (closed_ || index < 0 || index >= int(items_->size()))
        return;
    // A tap on the current tile also saves and marks it, then merely redraws.
    saveCropForCurrent();
    visited_.insert(currentIndex_);
    if (index != currentIndex_)
        loadMedia(index);
    else
        refresh();
}

void VideoCropScreen::cancel()
{
    closeWith(false);
}

void VideoCropScreen::closeWith(std::optional<bool> result)
{
    if (closed_)
        return;
    // Set before anything that can come back here: close below sends a closeEvent, which calls
    // closeWith again and must find the work done.
    closed_ = true;
    retryTimer_->stop();
    seekTimer_->stop();
    frameImage_ = QImage();
    uprightImage_ = QImage();
    const QVariant value = result ? QVariant(*result) : QVariant();
    // A page of a Navigator is popped with the value, while a window of its own closes itself
    // after the signal. Emitting before close lets the waiting open receive the value before the
    // window's deletion begins.
    if (Navigator* nav = Navigator::of(this))
        nav->popWithResult(this, value);
    Q_EMIT closed(value);
    if (!Navigator::of(this) && isWindow() && isVisible())
        close();
}

void VideoCropScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        // Escape gives no value, while the Cancel button gives false, so the caller of open can
        // tell them apart.
        closeWith(std::nullopt);
        return;
    }
    QWidget::keyPressEvent(event);
}

void VideoCropScreen::closeEvent(QCloseEvent* event)
{
    // Covers a window closed from its title bar; when closeWith has already run, this call does
    // nothing.
    closeWith(std::nullopt);
    event->accept();
}
