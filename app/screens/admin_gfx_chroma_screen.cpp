/*
 * Puts a template's clip on a solid key colour, lets the user tune the keying in the studio, and
 * uploads clip and settings. Data moves from localFile_ (cached or downloaded) to builtFile_
 * (composited by ffmpeg), then to a studio copy whose chroma settings are posted together with
 * builtFile_. Full mode starts the steps from buttons; quick mode, chosen when the arguments carry
 * a colour, chains them. The steps are coroutines that can outlive the screen, so they test a
 * QPointer after waiting, before touching members. refresh() redraws the widgets from the fields,
 * so a state change is followed by a call to it.
 */
#include "app/screens/admin_gfx_chroma_screen.h"

#include <QAudioOutput>
#include <QButtonGroup>
#include <QDateTime>
#include <QDesktopServices>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSaveFile>
#include <QStackedWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <QVideoWidget>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>
#include <memory>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/admin_tool_page.h"
#include "app/screens/studio_editor_screen.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/utils/app_logger.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/services/network_error_handler.h"
#include "app/utils/await_within.h"
#include "app/widgets/notice.h"
#include "app/widgets/spinner.h"
#include "app/widgets/video_widget_feed.h"
#include "app/widgets/glyph_icons.h"

using Json = nlohmann::ordered_json;

namespace {

const QString kTag = QStringLiteral("GfxChroma");
const QString kNoFile = QStringLiteral("This template has no file to open");
const QString kCouldNotGet = QStringLiteral("Could not get the file");
// Shared by all instances and read when a wait begins. The constructor already starts loading, so
// a test has to set its limits before it creates the screen.
AdminGfxChromaScreen::Limits g_limits;

// A missing file, a directory and an empty file all give 0, so runInto needs one test to tell
// whether ffmpeg produced anything.
qint64 sizeOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// One ffmpeg run into `output` through a temporary name: true only for exit code 0
// with a non-empty file, which then replaces `output`.
QCoro::Task<FFmpegService::RunResult> runInto(QStringList args, QString output, quint64 group,
                                              FFmpegService::Progress progress = {}, qint64 totalMs = 0)
{
    const QString temp = output + QStringLiteral(".part");
    // A leftover from an interrupted run could otherwise pass the size test below although this
    // run wrote nothing.
    QFile::remove(temp);
    // The .part ending hides the extension from which ffmpeg would pick the container, so the
    // format is named outright: a single PNG picture for .png, MP4 for anything else. Another
    // output type needs its own branch here.
    const bool picture = output.endsWith(QStringLiteral(".png"), Qt::CaseInsensitive);
    if (picture)
        args << QStringLiteral("-c:v") << QStringLiteral("png") << QStringLiteral("-f") << QStringLiteral("image2");
    else
        args << QStringLiteral("-f") << QStringLiteral("mp4");
    // ffmpeg applies options to the file that follows them, so the output path comes last. Callers
    // therefore pass their arguments without an output name.
    args << temp;
    auto task = FFmpegService::run(args, group, std::move(progress), totalMs);
    FFmpegService::RunResult r = co_await task;
    if (r.ok && sizeOf(temp) > 0) {
        // QFile::rename refuses to overwrite, so the old output has to go first. This happens only
        // after a good run, which means a failed one leaves the previous file in place.
        QFile::remove(output);
        if (QFile::rename(temp, output))
            co_return r;
        r.error = QStringLiteral("cannot rename to ") + output;
    } else if (r.ok) {
        r.error = QStringLiteral("ffmpeg wrote no output");
    }
    // Reached by each failure, also by a rename that failed after a good run. Callers can rely on
    // r.ok alone, and no partial file stays behind.
    r.ok = false;
    QFile::remove(temp);
    co_return r;
}

// A dot of the colour in a ring of the page's ink: the pure key colours (green, cyan)
// alone would all but vanish on a light page, blue on a dark one.
QIcon swatch(quint32 rgb)
{
    // fromRgb ignores the alpha byte and gives an opaque colour, so plain 24-bit values such as
    // 0x00FF00 do not come out transparent.
    const QColor fill = QColor::fromRgb(rgb);
    GlyphIcons::IconDraw draw = [fill](int side, const QColor& ink) {
        QPixmap pm(side, side);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing);
        const qreal ring = side * 0.2;
        p.setPen(QPen(ink, ring));
        p.setBrush(fill);
        // The pen is centred on the outline, so the rectangle is inset by half the ring plus half
        // a pixel to keep the stroke inside the pixmap. For a side of 16 the ring is 3.2, the
        // inset 2.1 and the diameter 11.8, which puts the outer edge from 0.5 to 15.5.
        p.drawEllipse(QRectF(ring / 2 + 0.5, ring / 2 + 0.5, side - ring - 1, side - ring - 1));
        return pm;
    };
    return GlyphIcons::drawnIcon(std::move(draw), 16, [] { return AppTheme::current().colors.onSurface; });
}

// Accepts three forms of success: a boolean true in "status", the text "success" in "status", or a
// boolean true in "success". Anything else is a refusal, including the number 1, the text "true"
// and a reply that is not an object.
bool saveSucceeded(const Json& reply)
{
    if (!reply.is_object())
        return false;
    // The order of the tests matters: operator[] on a const object must not be used with an absent
    // key, and get<bool>() throws on any other type.
    auto flag = [&](const char* key) { return reply.contains(key) && reply[key].is_boolean() && reply[key].get<bool>(); };
    const bool statusText = reply.contains("status") && reply["status"].is_string() && reply["status"] == "success";
    return flag("status") || statusText || flag("success");
}

// Pauses a playing preview and plays a paused one on a click.
class ClickToggle : public QObject {
public:
    explicit ClickToggle(QMediaPlayer* player, QObject* parent) : QObject(parent), player_(player) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Acts on the release and consumes it, so the watched widget does not handle that event
        // itself; other events pass through. Once the player is gone, the QPointer is null and
        // clicks pass through too.
        if (event->type() == QEvent::MouseButtonRelease && player_) {
            if (player_->playbackState() == QMediaPlayer::PlayingState)
                player_->pause();
            else
                player_->play();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QMediaPlayer> player_;
};

} // namespace

// The presence of quickColour fixes the mode for the screen's whole life. The widgets must exist
// before refresh(), which dereferences them, and the work starts last because load() and
// runQuick() run at once up to their first wait and call refresh() on the way.
AdminGfxChromaScreen::AdminGfxChromaScreen(Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), group_(FFmpegService::newGroup())
{
    setObjectName(QStringLiteral("adminGfxChromaScreen"));
    // Created in both modes although only load() starts it, since the destructor stops it without
    // asking for the mode.
    giveUp_ = new QTimer(this);
    giveUp_->setSingleShot(true);
    if (args_.quickColour) {
        keyColour_ = *args_.quickColour & 0xFFFFFFu;
        buildQuickMode();
        refresh();
        runQuick();
    } else {
        buildFullMode();
        refresh();
        load();
    }
}

// Ends the work tied to this screen: the timer, the preview and the ffmpeg runs started under
// group_. Probes are started without the group, so cancelAll is not what ends them.
AdminGfxChromaScreen::~AdminGfxChromaScreen()
{
    giveUp_->stop();
    releasePlayer();
    FFmpegService::cancelAll(group_); // completes at once: it only kills
}

void AdminGfxChromaScreen::setLimitsForTesting(const Limits& limits)
{
    g_limits = limits;
}

AdminGfxChromaScreen::Limits AdminGfxChromaScreen::limits()
{
    return g_limits;
}

QString AdminGfxChromaScreen::chromaJson(const StudioChroma& chroma)
{
    // Masking drops the alpha byte and padding keeps six digits: 0xFF0000FF becomes "#0000ff", not
    // "#ff". The similarity travels under the key "threshold". The remaining chroma fields, such
    // as clipBlack and clipWhite, are not sent.
    const Json j{{"color", QStringLiteral("#%1").arg(chroma.color & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toStdString()},
                 {"threshold", chroma.similarity},
                 {"softness", chroma.softness},
                 {"spill", chroma.spill}};
    return QString::fromStdString(j.dump());
}

QString AdminGfxChromaScreen::plateColour(quint32 rgb)
{
    // Builds ffmpeg's 0xRRGGBB notation, so cyan gives 0x00FFFF. Only the digits are upper-cased,
    // which leaves the prefix as a lower-case "0x".
    return QStringLiteral("0x") + QStringLiteral("%1").arg(rgb & 0xFFFFFFu, 6, 16, QLatin1Char('0')).toUpper();
}

// Returns the path of the written picture, or an empty string if it could not be saved. The name
// depends only on the template, so a later call for the same template replaces the file.
QString AdminGfxChromaScreen::makeCheckerboardPng(int width, int height, qint64 templateId)
{
    constexpr int kSquare = 28;
    // At least one pixel each way: a QImage of zero width or height is null and cannot be painted
    // on.
    QImage image(std::max(1, width), std::max(1, height), QImage::Format_RGB32);
    image.fill(QColor(0xB9, 0xBD, 0xC4));
    QPainter p(&image);
    // The loops go on while a square's origin is inside the image, so partly visible squares at
    // the right and bottom are drawn and clipped. At a width of 1080 there are 39 columns, the
    // last starting at 1064 and 16 pixels wide.
    for (int row = 0; row * kSquare < image.height(); ++row)
        for (int col = 0; col * kSquare < image.width(); ++col)
            if ((row + col) % 2 == 1)
                p.fillRect(col * kSquare, row * kSquare, kSquare, kSquare, QColor(0x6E, 0x76, 0x81));
    p.end();
    AppDirs::cacheSync();
    const QString out = AppDirs::cache() + QStringLiteral("/gfxchroma_checker_%1.png").arg(templateId);
    // QSaveFile swaps the new picture in at commit(), so a failed write does not leave a truncated
    // file under the final name.
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit())
        return QString();
    return out;
}

void AdminGfxChromaScreen::finish(bool result)
{
    // The common exit of both modes: the back buttons pass false, an accepted upload passes true.
    AdminToolPage::close(this, result);
    emit finished(result);
}

// ---- layouts ----

void AdminGfxChromaScreen::buildFullMode()
{
    const ThemeColors& c = AppTheme::current().colors;
    QVBoxLayout* col = AdminToolPage::build(this, QStringLiteral("GFX Chroma — ") + args_.templateName,
                                            QStringLiteral("gfxChromaBar"), [this] { finish(false); });
    QWidget* page = col->parentWidget();

    previewBox_ = new QWidget(page);
    previewBox_->setObjectName(QStringLiteral("gfxChromaPreview"));
    previewBox_->setAttribute(Qt::WA_StyledBackground);
    // The object name in the selector keeps the border off the child widgets. Text is forced to
    // white because this box stays black whatever the theme.
    previewBox_->setStyleSheet(QStringLiteral("#gfxChromaPreview{background:black;border:1px solid %1;border-radius:8px;}"
                                              "#gfxChromaPreview QLabel, #gfxChromaPreview QPushButton{color:white;}")
                                   .arg(c.outline.name()));
    auto* boxLayout = new QVBoxLayout(previewBox_);
    boxLayout->setContentsMargins(1, 1, 1, 1);
    // The order in which pages are added is a contract with refresh(), which selects them by
    // number: 0 while fetching, 1 without a picture, 2 for the video.
    previewStack_ = new QStackedWidget(previewBox_);
    boxLayout->addWidget(previewStack_);

    auto* fetchingPage = new QWidget(previewStack_);
    auto* fv = new QVBoxLayout(fetchingPage);
    fv->addStretch(1);
    auto* spinner = new Spinner(28, 3, fetchingPage);
    spinner->setColour(Qt::white);
    fv->addWidget(spinner, 0, Qt::AlignHCenter);
    fetchText_ = new QLabel(fetchingPage);
    fetchText_->setAlignment(Qt::AlignCenter);
    fv->addWidget(fetchText_);
    auto* tryAgain = new QPushButton(QStringLiteral("Try again"), fetchingPage);
    tryAgain->setFlat(true);
    fv->addWidget(tryAgain, 0, Qt::AlignHCenter);
    fv->addStretch(1);
    previewStack_->addWidget(fetchingPage);

    auto* noPicture = new QWidget(previewStack_);
    auto* nv = new QVBoxLayout(noPicture);
    nv->addStretch(1);
    auto* noPictureText = new QLabel(QStringLiteral("No picture"), noPicture);
    noPictureText->setAlignment(Qt::AlignCenter);
    nv->addWidget(noPictureText);
    auto* again = new QPushButton(QStringLiteral("⟳ Get the file again"), noPicture);
    again->setFlat(true);
    nv->addWidget(again, 0, Qt::AlignHCenter);
    nv->addStretch(1);
    previewStack_->addWidget(noPicture);

    video_ = new QVideoWidget(previewStack_);
    previewStack_->addWidget(video_);
    // Above the scrolled part: a video surface inside a scroll area is drawn at the wrong place on X11.
    static_cast<QBoxLayout*>(layout())->insertWidget(1, previewBox_, 0, Qt::AlignHCenter);

    auto* colourTitle = new QLabel(QStringLiteral("Background colour"), page);
    colourTitle->setStyleSheet(QStringLiteral("font-weight:600;"));
    col->addWidget(colourTitle);
    auto* colours = new QHBoxLayout();
    auto* group = new QButtonGroup(page);
    const std::pair<const char*, quint32> choices[] = {
        {"Green", 0x00FF00}, {"Blue", 0x0000FF}, {"Magenta", 0xFF00FF}, {"Cyan", 0x00FFFF}};
    for (const auto& [name, rgb] : choices) {
        auto* choice = new QRadioButton(QString::fromLatin1(name), page);
        choice->setIcon(swatch(rgb));
        group->addButton(choice);
        colours->addWidget(choice);
        // Kept with its colour so that refresh() can check the button that matches keyColour_ when
        // the colour was set from code.
        colourChoices_.emplace_back(rgb, choice);
        // toggled also fires for the button that loses its mark, so only the one switched on may
        // write the colour.
        connect(choice, &QRadioButton::toggled, this, [this, rgb = rgb](bool on) {
            if (on)
                keyColour_ = rgb;
        });
    }
    colours->addStretch(1);
    col->addLayout(colours);

    buildButton_ = new QPushButton(page);
    buildButton_->setMinimumHeight(40);
    col->addWidget(buildButton_);
    buildBar_ = new QProgressBar(page);
    buildBar_->setTextVisible(false);
    buildBar_->setFixedHeight(6);
    col->addWidget(buildBar_);
    errorLabel_ = new QLabel(page);
    errorLabel_->setWordWrap(true);
    errorLabel_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    errorLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(c.error.name()));
    col->addWidget(errorLabel_);

    // Holds all that concerns the finished clip, so refresh() can show or hide it as one,
    // depending on whether builtFile_ is set.
    builtSection_ = new QWidget(page);
    auto* bv = new QVBoxLayout(builtSection_);
    bv->setContentsMargins(0, 0, 0, 0);
    auto* divider = new QFrame(builtSection_);
    divider->setFrameShape(QFrame::HLine);
    bv->addWidget(divider);
    auto* builtTitle = new QLabel(QStringLiteral("Built file"), builtSection_);
    builtTitle->setStyleSheet(QStringLiteral("font-weight:600;"));
    bv->addWidget(builtTitle);
    builtPicture_ = new QLabel(builtSection_);
    builtPicture_->setFixedHeight(120);
    bv->addWidget(builtPicture_);
    bv->addWidget(new QLabel(QStringLiteral("Location:"), builtSection_));
    builtPath_ = new QLabel(builtSection_);
    builtPath_->setWordWrap(true);
    builtPath_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    bv->addWidget(builtPath_);
    auto* actions = new QHBoxLayout();
    openFolder_ = new QPushButton(QStringLiteral("Open folder"), builtSection_);
    next_ = new QPushButton(QStringLiteral("Next: Studio GFX mode + Save"), builtSection_);
    actions->addWidget(openFolder_);
    actions->addWidget(next_);
    actions->addStretch(1);
    bv->addLayout(actions);
    col->addWidget(builtSection_);
    col->addStretch(1);

    // This button is visible while a fetch is under way, so load() can begin again before an
    // earlier call has ended; loadRound_ tells the two apart.
    connect(tryAgain, &QPushButton::clicked, this, &AdminGfxChromaScreen::load);
    connect(again, &QPushButton::clicked, this, &AdminGfxChromaScreen::load);
    connect(buildButton_, &QPushButton::clicked, this, &AdminGfxChromaScreen::buildClip);
    connect(openFolder_, &QPushButton::clicked, this, &AdminGfxChromaScreen::openBuiltFolder);
    connect(next_, &QPushButton::clicked, this, &AdminGfxChromaScreen::openStudio);
}

void AdminGfxChromaScreen::buildQuickMode()
{
    // Creates only a spinner with a text and an error panel, of which refresh() shows one at a
    // time. The preview, the colour choices and the build widgets do not exist in this mode, so
    // code that touches them must first rule out quick mode.
    const ThemeColors& c = AppTheme::current().colors;
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(AccountChrome::topBar(QStringLiteral("Converting — ") + args_.templateName,
                                           QStringLiteral("gfxChromaBar"), this, [this] { finish(false); }));
    auto* centre = new QVBoxLayout();
    outer->addLayout(centre, 1);
    centre->addStretch(1);
    quickSpinner_ = new Spinner(32, 3, this);
    centre->addWidget(quickSpinner_, 0, Qt::AlignHCenter);
    quickText_ = new QLabel(this);
    quickText_->setAlignment(Qt::AlignCenter);
    centre->addWidget(quickText_);
    quickError_ = new QWidget(this);
    auto* ev = new QVBoxLayout(quickError_);
    auto* icon = new QLabel(QStringLiteral("⚠"), quickError_);
    icon->setStyleSheet(QStringLiteral("color:%1;font-size:40px;").arg(c.error.name()));
    ev->addWidget(icon, 0, Qt::AlignHCenter);
    quickErrorText_ = new QLabel(quickError_);
    quickErrorText_->setWordWrap(true);
    quickErrorText_->setAlignment(Qt::AlignCenter);
    quickErrorText_->setMaximumWidth(560);
    ev->addWidget(quickErrorText_, 0, Qt::AlignHCenter);
    auto* back = new QPushButton(QStringLiteral("Back"), quickError_);
    ev->addWidget(back, 0, Qt::AlignHCenter);
    centre->addWidget(quickError_);
    centre->addStretch(2);
    connect(back, &QPushButton::clicked, this, [this] { finish(false); });
}

void AdminGfxChromaScreen::refresh()
{
    // Derives the widgets' state from the fields alone, so it can be called repeatedly and at any
    // point after construction. Progress is a fraction from 0 to 1 and is shown rounded: 0.426
    // reads as 43.
    const QString percent = QString::number(std::lround(buildProgress_ * 100));
    if (quickMode()) {
        // A non-empty error_ is the sole switch from the spinner to the error panel; clearing it
        // brings the spinner back.
        const bool failed = !error_.isEmpty();
        quickSpinner_->setVisible(!failed);
        quickText_->setVisible(!failed);
        quickText_->setText(building_ ? QStringLiteral("Converting… ") + percent + QLatin1Char('%')
                                      : QStringLiteral("Preparing GFX…"));
        quickError_->setVisible(failed);
        quickErrorText_->setText(error_);
        return;
    }
    // Fits the preview into 360 by 320 and keeps the clip's proportions, taking 16:9 until a size
    // is known. A 1080x1920 clip has an aspect of 0.5625; at full width it would be 640 high, so
    // the height is cut to 320 and the width becomes 180.
    const double aspect = probedWidth_ >= 1 && probedHeight_ >= 1 ? double(probedWidth_) / probedHeight_ : 16.0 / 9.0;
    QSize box(360, int(std::lround(360 / aspect)));
    if (box.height() > 320)
        box = QSize(int(std::lround(320 * aspect)), 320);
    previewBox_->setFixedSize(box);
    fetchText_->setText(fetchPercent_ < 1 ? QStringLiteral("Getting the file…")
                                          : QStringLiteral("Getting the file… %1%").arg(fetchPercent_));
    // Fetching comes before the player, so a reload hides an older preview even while its player
    // still exists.
    previewStack_->setCurrentIndex(fetching_ ? 0 : (player_ ? 2 : 1));
    // setChecked triggers the toggled handler, which merely writes the same colour again. A
    // keyColour_ outside the offered four changes no button.
    for (const auto& [rgb, choice] : colourChoices_)
        if (rgb == keyColour_ && !choice->isChecked())
            choice->setChecked(true);
    buildButton_->setText(building_ ? QStringLiteral("Building… ") + percent + QLatin1Char('%')
                                    : QStringLiteral("Build solid-bg clip"));
    // building_ is also set while openStudioTask prepares its copy, so a new build cannot be
    // started from here during that time either.
    buildButton_->setEnabled(!localFile_.isEmpty() && !building_);
    buildBar_->setVisible(building_);
    // Until ffmpeg reports progress the range is 0 to 0, which Qt draws as a busy indicator. After
    // that the bar has 1000 steps, so 0.25 becomes 250.
    if (buildProgress_ > 0) {
        buildBar_->setRange(0, 1000);
        buildBar_->setValue(int(buildProgress_ * 1000));
    } else {
        buildBar_->setRange(0, 0);
    }
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    builtSection_->setVisible(!builtFile_.isEmpty());
    builtPath_->setText(builtFile_);
    QPixmap thumb;
    if (!builtThumbnail_.isEmpty())
        thumb.loadFromData(builtThumbnail_, "PNG");
    // Missing or undecodable bytes leave the pixmap null; the label is then cleared and hidden,
    // and scaling is skipped.
    builtPicture_->setPixmap(thumb.isNull() ? QPixmap() : thumb.scaledToHeight(120, Qt::SmoothTransformation));
    builtPicture_->setVisible(!thumb.isNull());
}

void AdminGfxChromaScreen::chooseColour(quint32 rgb)
{
    // Drops a possible alpha byte so that the value compares equal to the 24-bit choices. Quick
    // mode shows nothing that depends on the colour, hence no redraw there.
    keyColour_ = rgb & 0xFFFFFFu;
    if (!quickMode())
        refresh();
}

// ---- getting the file ----

QCoro::Task<bool> AdminGfxChromaScreen::prepareLocalGfx()
{
    // Looks for the clip in order of cost: the file handed over in args_, then the cache for this
    // template and address, then a download. True means that localFile_ is set and the probe was
    // tried. False means that error_ has been filled in and fetching_ cleared, or that the screen
    // is gone, so callers need not report anything themselves.
    QPointer<AdminGfxChromaScreen> self(this);
    QString local;
    if (!args_.cachedFile.isEmpty() && QFileInfo(args_.cachedFile).isFile())
        local = args_.cachedFile;
    if (local.isEmpty()) {
        const std::optional<QString> url = Env::fileUrl(args_.gfxPath.trimmed());
        if (!url) {
            error_ = kNoFile;
            fetching_ = false;
            refresh();
            co_return false;
        }
        std::optional<QString> found = GfxFileCacheService::cachedPathSync(args_.templateId, *url);
        if (!found) {
            AppLogger::info(kTag, QStringLiteral("Getting: ") + *url);
            // Holds the QPointer because reports may come in after the screen has closed. It
            // redraws only when the whole percent changes: 0.421 and 0.424 both round to 42 and
            // cause one redraw.
            auto onProgress = [self](double f) {
                if (!self)
                    return;
                const int pct = int(std::lround(f * 100));
                if (pct != self->fetchPercent_) {
                    self->fetchPercent_ = pct;
                    self->refresh();
                }
            };
            auto download = GfxFileCacheService::download(args_.templateId, *url, onProgress, true);
            auto limited = awaitWithin(std::move(download), g_limits.downloadMs);
            // Two levels of "nothing": the outer optional is empty when the wait gave up or threw,
            // the inner one when the download ended without a file.
            std::optional<std::optional<QString>> got;
            try {
                got = co_await limited;
            } catch (const std::exception& e) {
                AppLogger::info(kTag, QStringLiteral("Getting gave up: ") + QString::fromUtf8(e.what()));
            }
            if (!self)
                co_return false;
            if (got) {
                found = *got;
            } else {
                AppLogger::info(kTag, QStringLiteral("Getting gave up: no file after %1 s").arg(g_limits.downloadMs / 1000));
                // Giving up on the wait does not prove that the file is missing, so the cache is
                // asked once more before this counts as a failure.
                found = GfxFileCacheService::cachedPathSync(args_.templateId, *url);
            }
        }
        if (!found) {
            error_ = kCouldNotGet;
            fetching_ = false;
            refresh();
            co_return false;
        }
        local = *found;
    }
    localFile_ = local;
    AppLogger::info(kTag, QStringLiteral("File ready: ") + local);
    // Starts as an empty object because a failed or late probe is not fatal: value() below would
    // throw on a null value, while an empty object just yields the defaults.
    Json info = Json::object();
    auto probe = awaitWithin(FFmpegService::probeVideoInfo(local), g_limits.probeMs);
    try {
        const std::optional<Json> probed = co_await probe;
        if (probed)
            info = *probed;
        else
            AppLogger::info(kTag, QStringLiteral("Probe gave up: no answer in time"));
    } catch (const std::exception& e) {
        AppLogger::info(kTag, QStringLiteral("Probe gave up: ") + QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return false;
    // 0 stands for unknown. refresh() then assumes 16:9, and buildClipTask falls back to 1280x720
    // and a length of 5 seconds.
    probedWidth_ = info.value("width", 0);
    probedHeight_ = info.value("height", 0);
    probedDuration_ = info.contains("duration") && info["duration"].is_number() ? info["duration"].get<double>() : 0.0;
    AppLogger::info(kTag, QStringLiteral("Size %1x%2, %3s").arg(probedWidth_).arg(probedHeight_).arg(probedDuration_));
    co_return true;
}

void AdminGfxChromaScreen::load()
{
    // The lambda captures nothing and takes self as a parameter on purpose. Parameters are copied
    // into the coroutine frame, whereas captures would live in the temporary lambda, which is
    // destroyed at the end of this statement. The returned task is dropped and the coroutine runs
    // on by itself, so exceptions have to be handled inside. The other button and quick-mode
    // starters use the same form.
    [](QPointer<AdminGfxChromaScreen> self) -> QCoro::Task<void> {
        // Numbers this attempt. If a second load starts while the first still waits, the first one
        // finds 2 instead of 1 at its end and leaves the timer alone, which by then guards the
        // second.
        const quint64 round = ++self->loadRound_;
        self->error_.clear();
        self->fetching_ = true;
        self->fetchPercent_ = 0;
        // The timer is reused, so without this each retry would add one more timeout handler.
        self->giveUp_->disconnect();
        // A raw pointer can be captured because self is also the context object: its destruction
        // removes the connection. The timeout only changes what is shown and does not cancel the
        // fetch, so a file that arrives later still clears the error and starts the preview.
        QObject::connect(self->giveUp_, &QTimer::timeout, self, [s = self.data()] {
            if (s->fetching_) {
                AppLogger::error(kTag, QStringLiteral("Gave up waiting for the file"));
                s->error_ = kCouldNotGet;
                s->fetching_ = false;
                s->refresh();
            }
        });
        self->giveUp_->start(g_limits.giveUpMs);
        self->refresh();
        try {
            auto prepare = self->prepareLocalGfx();
            const bool ready = co_await prepare;
            if (!self)
                co_return;
            if (ready) {
                // Nothing to do for false: prepareLocalGfx has then set the error and ended the
                // fetching state.
                self->fetching_ = false;
                self->error_.clear();
                self->startPlayer();
            }
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            self->error_ = NetworkErrorHandler::friendly(e);
            self->fetching_ = false;
        }
        if (self->loadRound_ == round)
            self->giveUp_->stop();
        self->refresh();
    }(this);
}

// ---- preview ----

void AdminGfxChromaScreen::startPlayer()
{
    if (localFile_.isEmpty())
        return;
    // A reload may find an earlier player still running; releasing it first keeps a single player
    // feeding the video widget.
    releasePlayer();
    AppLogger::info(kTag, QStringLiteral("Opening the player"));
    player_ = new QMediaPlayer(this);
    // With player_ reset to null, refresh() switches to the "No picture" page, which offers to get
    // the file again.
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error, const QString& text) {
        AppLogger::error(kTag, QStringLiteral("Player failed: ") + text);
        releasePlayer();
        refresh();
    });
    feedVideoWidget(*player_, *video_);
    player_->setLoops(QMediaPlayer::Infinite);
    // No audio output: the preview is silent by construction.
    player_->setSource(QUrl::fromLocalFile(localFile_));
    // The player is the filter's parent, so the filter is deleted with it; otherwise each reload
    // would leave one more filter on the video widget, which lives on.
    video_->installEventFilter(new ClickToggle(player_, player_));
    player_->play();
    AppLogger::info(kTag, QStringLiteral("Playing"));
}

void AdminGfxChromaScreen::releasePlayer()
{
    if (!player_)
        return;
    // player_ is cleared first, so whatever runs during the teardown already sees no player and a
    // nested call returns at once. Disconnecting before stop() keeps late errors from coming back
    // here. The video widget outlives the player and is detached from it. The deletion is deferred
    // because this can be called from the player's own errorOccurred signal.
    QMediaPlayer* p = std::exchange(player_, nullptr);
    p->disconnect(this);
    p->stop();
    p->setVideoOutput(static_cast<QObject*>(nullptr));
    p->deleteLater();
}

// ---- quick mode ----

void AdminGfxChromaScreen::runQuick()
{
    // Runs fetch, build, studio and upload in one go, stopping at the first step that fails.
    // Neither the preview nor the give-up timer takes part, so only the limits inside
    // prepareLocalGfx bound the fetch.
    [](QPointer<AdminGfxChromaScreen> self) -> QCoro::Task<void> {
        self->error_.clear();
        self->fetching_ = true;
        self->refresh();
        try {
            auto prepare = self->prepareLocalGfx();
            const bool ready = co_await prepare;
            if (!self || !ready)
                co_return;
            self->fetching_ = false;
            auto build = self->buildClipTask();
            co_await build;
            // buildClipTask returns no result: an empty builtFile_ is the sign of failure, and the
            // reason is already on display through error_.
            if (!self || self->builtFile_.isEmpty())
                co_return;
            auto studio = self->openStudioTask();
            const bool saved = co_await studio;
            if (!self)
                co_return;
            // False means that the studio ended without a result, so the screen closes as
            // cancelled. True only says that an upload was attempted: saveToServer closes the
            // screen itself when the server accepts, and a failed upload leaves it open.
            if (!saved)
                self->finish(false);
        } catch (const std::exception& e) {
            if (!self)
                co_return;
            self->error_ = NetworkErrorHandler::friendly(e);
            self->fetching_ = false;
            self->refresh();
        }
    }(this);
}

// ---- building ----

namespace {
// A clip without an alpha channel (the catalogue's luma clips, H.264 MP4) would cover the
// plate whole and leave the key colour out of the file. Its dark parts are keyed to
// transparent first, as the luma thumbnails read them: black to about 10 % brightness
// gone, opaque from about 24 % (limited-range luma, hence 0.149 and 0.269).
QString lumaOverPlate()
{
    // Input 0 is the clip and input 1 the endless colour plate; overlay draws its second input on
    // its first, so the plate is named first, and shortest=1 ends the output with the clip. In
    // 8-bit limited range, 0.149 is about level 38, or (38-16)/219 = 10 % brightness. Adding the
    // softness of 0.12 gives 0.269, about level 69, or 24 %.
    return QStringLiteral("[0:v]lumakey=threshold=0:tolerance=0.149:softness=0.12[keyed];"
                          "[1:v][keyed]overlay=shortest=1,format=yuv420p[out]");
}
} // namespace

void AdminGfxChromaScreen::buildClip()
{
    // Starts a build from the button. ffmpeg failures reach the user through error_ within the
    // task; only exceptions end up here, and they are logged.
    [](QPointer<AdminGfxChromaScreen> self) -> QCoro::Task<void> {
        try {
            auto build = self->buildClipTask();
            co_await build;
        } catch (const std::exception& e) {
            AppLogger::error(kTag, QStringLiteral("Build failed: ") + QString::fromUtf8(e.what()));
        }
    }(this);
}

QCoro::Task<void> AdminGfxChromaScreen::buildClipTask()
{
    // building_ serves as a lock shared with openStudioTask: whichever runs first makes the other
    // return at once. It must therefore be cleared on each way out while the screen exists.
    if (localFile_.isEmpty() || building_)
        co_return;
    QPointer<AdminGfxChromaScreen> self(this);
    building_ = true;
    buildProgress_ = 0;
    error_.clear();
    // Cleared before the work starts, so that a failed build cannot be mistaken for the previous
    // good one; the section for the built file disappears meanwhile.
    builtFile_.clear();
    builtThumbnail_.clear();
    refresh();

    const QString dir = AppDirs::filesSubDirSync(QStringLiteral("gfx_chroma"));
    // The time in milliseconds gives each build its own file, so a new build does not replace an
    // earlier one on disk.
    const QString output = QStringLiteral("%1/gfxchroma_%2_%3.mp4")
                               .arg(dir)
                               .arg(args_.templateId)
                               .arg(QDateTime::currentDateTime().toMSecsSinceEpoch());
    // The total against which progress is measured: 12.5 seconds become 12500. With an unknown
    // length 5000 is assumed, which affects the progress and not the length of the clip.
    const qint64 totalMs = std::llround((probedDuration_ > 0 ? probedDuration_ : 5.0) * 1000.0);
    const int w = probedWidth_ >= 1 ? probedWidth_ : 1280;
    const int h = probedHeight_ >= 1 ? probedHeight_ : 720;
    // The extension alone decides how transparency is obtained: a .webm is laid over the plate
    // using its own alpha channel, any other file has its dark parts keyed out first.
    const bool webm = localFile_.toLower().endsWith(QStringLiteral(".webm"));
    // The order of the inputs matters, because the filter graphs call the clip 0 and the generated
    // plate 1. The plate takes the clip's size so that it fills the whole frame. Container and
    // output path are added by runInto.
    const QStringList body{QStringLiteral("-i"),
                           localFile_,
                           QStringLiteral("-f"),
                           QStringLiteral("lavfi"),
                           QStringLiteral("-i"),
                           QStringLiteral("color=c=%1:s=%2x%3").arg(plateColour(keyColour_)).arg(w).arg(h),
                           QStringLiteral("-filter_complex"),
                           webm ? QStringLiteral("[1:v][0:v]overlay=shortest=1,format=yuv420p[out]") : lumaOverPlate(),
                           QStringLiteral("-map"),
                           QStringLiteral("[out]"),
                           QStringLiteral("-c:v"),
                           QStringLiteral("libx264"),
                           QStringLiteral("-preset"),
                           QStringLiteral("medium"),
                           QStringLiteral("-crf"),
                           QStringLiteral("20"),
                           QStringLiteral("-pix_fmt"),
                           QStringLiteral("yuv420p"),
                           QStringLiteral("-movflags"),
                           QStringLiteral("+faststart"),
                           QStringLiteral("-an"),
                           QStringLiteral("-y")};
    std::vector<QStringList> tries;
    // Placed ahead of -i, -c:v selects the decoder. The libvpx decoders are requested by name for
    // the sake of WebM alpha. The file does not say here whether it holds VP8 or VP9, so VP8 is
    // tried first and VP9 if that run fails.
    if (webm) {
        tries.push_back(QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx")} + body);
        tries.push_back(QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx-vp9")} + body);
    } else {
        tries.push_back(body);
    }
    FFmpegService::RunResult result;
    for (const QStringList& args : tries) {
        // The test of building_ drops reports that arrive after the build has ended, which would
        // otherwise move the finished bar.
        auto onProgress = [self](double f) {
            if (self && self->building_) {
                self->buildProgress_ = f;
                self->refresh();
            }
        };
        auto run = runInto(args, output, group_, onProgress, totalMs);
        result = co_await run;
        if (!self)
            co_return;
        if (result.ok)
            break;
    }
    // Holds the outcome of the last attempt, so for a .webm the error shown is that of the VP9
    // run.
    if (!result.ok) {
        error_ = QStringLiteral("Build fail (FFmpeg). stderr: ") + result.error;
        building_ = false;
        refresh();
        co_return;
    }
    AppDirs::cacheSync();
    const QString thumb = AppDirs::cache() + QStringLiteral("/gfxchroma_thumb_%1.png").arg(args_.templateId);
    // Takes the first frame of the finished clip as its picture.
    QStringList thumbArgs{QStringLiteral("-i"), output, QStringLiteral("-vframes"), QStringLiteral("1"),
                          QStringLiteral("-y")};
    auto grab = runInto(thumbArgs, thumb, group_);
    const FFmpegService::RunResult grabbed = co_await grab;
    if (!self)
        co_return;
    QFile png(thumb);
    // A missing picture does not fail the build: the bytes stay empty and refresh() hides the
    // label.
    builtThumbnail_ = grabbed.ok && png.open(QIODevice::ReadOnly) ? png.readAll() : QByteArray();
    // Set only now, with the picture ready, so that path and thumbnail appear together and the
    // lock holds until both are done.
    builtFile_ = output;
    building_ = false;
    buildProgress_ = 1;
    refresh();
}

// ---- studio and saving ----

void AdminGfxChromaScreen::openStudio()
{
    // Starts the studio from the button. An exception may strike while building_ is set, so it is
    // cleared here; otherwise neither a build nor the studio could be started again.
    [](QPointer<AdminGfxChromaScreen> self) -> QCoro::Task<void> {
        try {
            auto studio = self->openStudioTask();
            co_await studio;
        } catch (const std::exception& e) {
            if (self) {
                self->error_ = NetworkErrorHandler::friendly(e);
                self->building_ = false;
                self->refresh();
            }
        }
    }(this);
}

QCoro::Task<bool> AdminGfxChromaScreen::openStudioTask()
{
    // Returns false if there is nothing to edit, if other work is running, if the user leaves the
    // editor without a result or if the screen goes away; nothing is uploaded in these cases.
    if (builtFile_.isEmpty() || building_)
        co_return false;
    QPointer<AdminGfxChromaScreen> self(this);
    building_ = true;
    error_.clear();
    refresh();
    AppDirs::cacheSync();
    const QString studioCopy = AppDirs::cache() + QStringLiteral("/gfxchroma_studio_%1.mp4").arg(args_.templateId);
    QFile::remove(studioCopy);
    QStringList copyArgs{QStringLiteral("-i"),      builtFile_,           QStringLiteral("-an"),
                         QStringLiteral("-c:v"),    QStringLiteral("libx264"), QStringLiteral("-pix_fmt"),
                         QStringLiteral("yuv420p"), QStringLiteral("-y")};
    auto copy = runInto(copyArgs, studioCopy, group_);
    const FFmpegService::RunResult copied = co_await copy;
    if (!self)
        co_return false;
    // The editor works on a re-encoded copy, but a failed copy is no obstacle: it opens the built
    // file instead. The upload takes builtFile_ either way.
    const QString studioFile = copied.ok ? studioCopy : builtFile_;
    auto probe = FFmpegService::probeVideoInfo(studioFile);
    const Json info = co_await probe;
    if (!self)
        co_return false;
    const double duration = info.contains("duration") && info["duration"].is_number() ? info["duration"].get<double>() : 0;
    // Width and height fall back separately: the size from the arguments, then the probed one,
    // then 1080x1920. With 0x0 in the arguments and a probed 1920x1080, the canvas is 1920x1080.
    const int width = args_.width >= 1 ? args_.width : (probedWidth_ >= 1 ? probedWidth_ : 1080);
    const int height = args_.height >= 1 ? args_.height : (probedHeight_ >= 1 ? probedHeight_ : 1920);
    const QString checker = makeCheckerboardPng(width, height, args_.templateId);
    // The lock covers only the preparation and is released before the editor opens, so that the
    // time spent editing does not count as building.
    building_ = false;
    refresh();

    StudioEditorScreen::Request request;
    request.canvasWidth = width;
    request.canvasHeight = height;
    StudioData& d = request.data;
    // The checkerboard lies behind the clip to make keyed-out areas visible; it serves the editor
    // alone and is not uploaded.
    d.bgPath = checker;
    d.bgIsImage = true;
    d.bgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    d.fgPath = studioFile;
    d.fgDurationSec = duration > 0 ? duration : 5.0;
    d.fgIsImage = false;
    d.fgSourceFps = 0;
    d.fgTransform = StudioTransform{0.5, 0.5, 1.0, 0};
    d.chroma = StudioChroma{};
    d.chroma.enabled = true;
    // keyColour_ has only 24 bits, so full opacity is added for the editor; chromaJson strips it
    // again before sending.
    d.chroma.color = 0xFF000000u | keyColour_;
    // Starting values for the keying; what is saved is whatever the editor hands back.
    d.chroma.similarity = 0.3;
    d.chroma.softness = 0.05;
    d.chroma.spill = 0.5;
    d.chroma.clipBlack = 0;
    d.chroma.clipWhite = 1;
    d.chroma.chromaMattePreview = false;
    auto studio = StudioEditorScreen::open(this, request);
    const std::optional<StudioData> edited = co_await studio;
    if (!self || !edited)
        co_return false;
    // Of everything edited only the chroma settings are passed on, so changes to the transforms or
    // the background are not stored.
    auto save = saveToServer(edited->chroma);
    co_await save;
    co_return bool(self);
}

QCoro::Task<void> AdminGfxChromaScreen::saveToServer(StudioChroma chroma)
{
    if (builtFile_.isEmpty())
        co_return;
    QPointer<AdminGfxChromaScreen> self(this);
    error_.clear();
    refresh();
    // A modal window without a close control: the upload cannot be dismissed.
    auto dialog = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    dialog->setObjectName(QStringLiteral("gfxChromaUploading"));
    dialog->setWindowModality(Qt::ApplicationModal);
    // The dialog has no parent to inherit a style from, so the main window's is copied.
    dialog->setStyleSheet(window()->styleSheet());
    auto* row = new QHBoxLayout(dialog.get());
    row->addWidget(new Spinner(20, 2, dialog.get()));
    row->addWidget(new QLabel(QStringLiteral("Uploading to server…"), dialog.get()));
    dialog->show();
    try {
        QFile file(builtFile_);
        // Throwing sends an unreadable file down the same path as a network failure: the dialog
        // closes and error_ is shown.
        if (!file.open(QIODevice::ReadOnly))
            throw std::runtime_error("cannot read the built file");
        const QString id = QString::number(args_.templateId);
        // The whole clip is read into memory for the request. The name sent is built from the
        // template alone, such as gfxchroma_42.mp4, without the time stamp of the local file.
        ApiService::FileParts files{
            {QStringLiteral("gfx_file"), MultipartFileData{QStringLiteral("gfxchroma_") + id + QStringLiteral(".mp4"),
                                                           file.readAll()}}};
        ApiService::FormFields fields{{QStringLiteral("template_id"), id},
                                      {QStringLiteral("chroma_json"), chromaJson(chroma)}};
        auto send = ApiService::instance().multipart(QStringLiteral("admin/save_gfx_chroma"), files, fields);
        const Json reply = co_await send;
        // If the screen has gone, leaving the coroutine destroys the dialog through its
        // unique_ptr, so the modal window cannot stay behind.
        if (!self)
            co_return;
        // Closed before any notice appears, because an application-modal window blocks input to
        // all the others.
        dialog.reset();
        if (saveSucceeded(reply)) {
            // Shown on the top-level window because finish() closes this screen, and a notice
            // placed on it would go too.
            Notice::show(window(), QStringLiteral("Saved. The template now uses the new colour file."));
            finish(true);
            co_return;
        }
        QString message = AccountChrome::replyMessage(reply);
        if (message.isEmpty()) {
            // dump() turns a status of any type into text: false gives "status false", a reply
            // without that key gives "status none". It is used only when the reply carries no
            // message of its own.
            const std::string status = reply.is_object() && reply.contains("status") ? reply["status"].dump() : "none";
            message = QStringLiteral("the server refused the file (status %1)").arg(QString::fromStdString(status));
        }
        // The screen stays open and builtFile_ is kept, so the clip can be sent again without a
        // new build.
        Notice::show(this, QStringLiteral("Could not save: ") + message);
    } catch (const std::exception& e) {
        if (!self)
            co_return;
        dialog.reset();
        error_ = NetworkErrorHandler::friendly(e);
        refresh();
    }
}

void AdminGfxChromaScreen::openBuiltFolder()
{
    if (builtFile_.isEmpty())
        return;
    // Opens the folder that holds the clip, not the clip itself.
    QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(builtFile_).absolutePath()));
}
