/*
 * Turns a template's downloaded video into an H.264 MP4 with ffmpeg, shows both files side by
 * side, and uploads the result or removes an earlier one from the server. The steps feed each
 * other: the download fills the source path, size and duration that the conversion reads, and the
 * conversion fills the output path that the upload reads. They run as coroutines sharing busy_,
 * status_, error_ and progress_; a step changes these fields and then calls refresh(), which
 * redraws the widgets from them. While busy_ is set the start methods for converting, uploading
 * and removing return at once, so two steps do not overlap.
 */
#include "app/screens/admin_gfx_mp4_convert_screen.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cmath>

#include "app/config/app_theme.h"
#include "app/config/env.h"
#include "app/widgets/account_chrome.h"
#include "app/screens/admin_tool_page.h"
#include "app/widgets/navigator.h"
#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/ffmpeg_service.h"
#include "app/services/gfx_file_cache_service.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/notice.h"

using Json = nlohmann::ordered_json;

namespace {

// The catch blocks below show these sentences whatever was thrown, so the text inside a
// runtime_error here does not reach the user.
const QString kDownloadFailed = QStringLiteral("Could not download this file. Please try again.");
const QString kConvertFailed = QStringLiteral("Could not convert this file. Please try again.");
const QString kUploadFailed = QStringLiteral("Upload failed. Please try again.");
const QString kRemoveFailed = QStringLiteral("Could not remove it.");

// A missing key, a number such as 1 or the string "true" all count as false. The contains() test
// must come before reply[key], because indexing a const JSON object with an absent key is
// undefined.
bool truthy(const Json& reply, const char* key)
{
    return reply.is_object() && reply.contains(key) && reply[key].is_boolean() && reply[key].get<bool>();
}

QString messageOf(const Json& reply, const QString& fallback)
{
    const QString m = AccountChrome::replyMessage(reply);
    return m.isEmpty() ? fallback : m;
}

// Gives 0 for a missing path or a folder as well as for an empty file, so "greater than 0" is
// enough to prove that a usable file exists.
qint64 fileBytesOf(const QString& path)
{
    const QFileInfo info(path);
    return info.isFile() ? info.size() : 0;
}

// Runs ffmpeg once; true only for exit code 0 with a non-empty `output`.
QCoro::Task<bool> encode(QStringList args, QString output, quint64 group, FFmpegService::Progress progress = {},
                         qint64 totalMs = 0)
{
    // A file left by an earlier run would pass the size test below even if this run wrote nothing,
    // so it goes first.
    QFile::remove(output);
    auto task = FFmpegService::run(args, group, std::move(progress), totalMs);
    const FFmpegService::RunResult r = co_await task;
    if (r.ok && fileBytesOf(output) > 0)
        co_return true;
    // A failed run can leave a partial file behind; removing it means the output path exists after
    // encode() only when it returned true.
    QFile::remove(output);
    co_return false;
}

// One conversion attempt into `temp`: an optional forced decoder, an optional filter.
QStringList attemptArgs(const QString& decoder, bool premultiply, const QString& source, const QString& temp)
{
    // Order matters to ffmpeg: a -c:v placed before -i picks the decoder for the input, while the
    // one after it picks the encoder for the output.
    QStringList args;
    if (!decoder.isEmpty())
        args << QStringLiteral("-c:v") << decoder;
    args << QStringLiteral("-i") << source;
    // With inplace=1 the filter multiplies the colour by the alpha of the same stream instead of
    // expecting a second input. It has to happen here because yuv420p, used for the output, has no
    // alpha channel.
    if (premultiply)
        args << QStringLiteral("-vf") << QStringLiteral("premultiply=inplace=1");
    // The container is named with -f mp4 because the temporary file ends in .part, from which
    // ffmpeg could not tell the format. -an drops the sound, and +faststart puts the index at the
    // front so playback can begin before the whole file has arrived.
    args << QStringLiteral("-c:v") << QStringLiteral("libx264") << QStringLiteral("-crf") << QStringLiteral("16")
         << QStringLiteral("-preset") << QStringLiteral("slow") << QStringLiteral("-pix_fmt") << QStringLiteral("yuv420p")
         << QStringLiteral("-movflags") << QStringLiteral("+faststart") << QStringLiteral("-an") << QStringLiteral("-y")
         << QStringLiteral("-f") << QStringLiteral("mp4") << temp;
    return args;
}

// A card's frame box: 16:9 at whatever width the card has, with the frame picture
// scaled to fit inside it.
class ConvertFrameBox : public QLabel {
public:
    ConvertFrameBox(const QString& placeholder, QWidget* parent) : QLabel(placeholder, parent)
    {
        // The vertical policy is Fixed because the height follows from the width and is not the
        // layout's to choose. The smallest box is 240 wide and 135 high.
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(240);
        setFixedHeight(heightFor(240));
    }

    // Keeps the full-size picture and draws a scaled copy. A null picture clears only the stored
    // one; the pixmap already on the label stays until the caller clears it too.
    void setPicture(const QPixmap& picture)
    {
        picture_ = picture;
        fitPicture();
    }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QLabel::resizeEvent(event);
        // Changing the height brings another resize event. The comparison ends that chain: at
        // width 320 the height becomes 180, and the next event finds 180 already set.
        if (height() != heightFor(width()))
            setFixedHeight(heightFor(width()));
        fitPicture();
    }

private:
    static int heightFor(int width) { return qRound(width * 9.0 / 16.0); }

    void fitPicture()
    {
        // Scales from the stored original each time, so shrinking and then widening the window
        // does not leave a blurred picture.
        if (!picture_.isNull())
            setPixmap(picture_.scaled(size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    QPixmap picture_;
};

// Returns a plain QLabel pointer, but the object is a ConvertFrameBox; showPicture() casts back to
// that type without a check, so the card labels must be created here.
QLabel* pictureBox(const QString& placeholder, QWidget* parent)
{
    auto* box = new ConvertFrameBox(placeholder, parent);
    box->setAlignment(Qt::AlignCenter);
    const ThemeColors& c = AppTheme::current().colors;
    box->setStyleSheet(QStringLiteral("background:%1;color:%2;border-radius:8px;")
                           .arg(c.surfaceVariant.name(), c.onSurfaceVariant.name()));
    return box;
}

// The boxes are the ones pictureBox made.
void showPicture(QLabel* label, const QString& path, const QString& placeholder)
{
    auto* box = static_cast<ConvertFrameBox*>(label);
    const QPixmap pm(path);
    if (path.isEmpty()) {
        // Both calls are needed: the first forgets the stored picture, so a later resize cannot
        // bring it back, and the second takes the visible one off the label.
        box->setPicture(QPixmap());
        box->setPixmap(QPixmap());
        box->setText(placeholder);
    } else if (pm.isNull()) {
        // A path was given but no image could be loaded from it: the box is left blank, without
        // the placeholder, which stands for "no path yet".
        box->setPicture(QPixmap());
        box->setPixmap(QPixmap());
        box->setText(QString());
    } else {
        box->setPicture(pm);
    }
}

} // namespace

// The order is fixed: refresh() writes to widgets that build() creates, and startDownload() runs
// up to its first wait inside this call and refreshes too. The run group is taken in the
// initialiser list so it is ready before a run can start.
AdminGfxMp4ConvertScreen::AdminGfxMp4ConvertScreen(Args args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), group_(FFmpegService::newGroup())
{
    setObjectName(QStringLiteral("adminGfxMp4ConvertScreen"));
    build();
    refresh();
    startDownload();
}

// The encodes and frame grabs are started under group_, so this one call reaches them. The
// coroutines hold a QPointer to the screen, which turns null, and they stop at their next check.
AdminGfxMp4ConvertScreen::~AdminGfxMp4ConvertScreen()
{
    FFmpegService::cancelAll(group_); // completes at once: it only kills
}

// Counts 1048576 bytes to the megabyte, so 1572864 bytes reads "1.50 MB".
QString AdminGfxMp4ConvertScreen::mb(qint64 bytes)
{
    return QString::number(double(bytes) / 1048576.0, 'f', 2) + QStringLiteral(" MB");
}

// From 10 MB to 4 MB the ratio is 0.4, giving "60% smaller"; from 10 MB to 12.5 MB it is 1.25,
// giving "25% bigger". Equal sizes take the second branch and read "0% bigger". An unknown source
// size gives an empty string, which also avoids dividing by zero.
QString AdminGfxMp4ConvertScreen::comparison(qint64 sourceBytes, qint64 outputBytes)
{
    if (sourceBytes <= 0)
        return QString();
    const double ratio = double(outputBytes) / double(sourceBytes);
    if (outputBytes < sourceBytes)
        return QString::number(std::lround(100.0 - ratio * 100.0)) + QStringLiteral("% smaller");
    return QString::number(std::lround((ratio - 1.0) * 100.0)) + QStringLiteral("% bigger");
}

QString AdminGfxMp4ConvertScreen::workFolder()
{
    return AppDirs::cache() + QStringLiteral("/gfx_mp4");
}

// Returns the label's text as it was set, so after a conversion it includes the rich-text markup
// around the two sizes.
QString AdminGfxMp4ConvertScreen::sizeLineText() const
{
    return sizeLine_->text();
}

void AdminGfxMp4ConvertScreen::build()
{
    const ThemeColors& c = AppTheme::current().colors;
    // Runs when the user leaves through the bar. The Navigator may be absent, in which case only
    // the signal is sent; finish() is the other way out and carries the result of the work.
    QVBoxLayout* col = AdminToolPage::build(this, args_.displayName, QStringLiteral("gfxConvertBar"), [this] {
        if (Navigator* nav = Navigator::of(Navigator::pageOf(this)))
            nav->remove(this); // leaving gives no result
        emit finished(false);
    });
    QWidget* page = col->parentWidget();

    auto* note = new QLabel(QStringLiteral("This makes a smaller, faster version of the template's %1 file. The picture "
                                           "stays the same. The original stays on the server, so users on older app "
                                           "versions are not affected.")
                                .arg(args_.isAnimationFile ? QStringLiteral("animation") : QStringLiteral("colour")),
                            page);
    note->setWordWrap(true);
    col->addWidget(note);

    existingRow_ = new QWidget(page);
    auto* existing = new QHBoxLayout(existingRow_);
    existing->setContentsMargins(0, 0, 0, 0);
    auto* tick = new QLabel(QStringLiteral("✔"), existingRow_);
    tick->setStyleSheet(QStringLiteral("color:#2e7d32;font-size:18px;"));
    existing->addWidget(tick);
    existing->addWidget(new QLabel(QStringLiteral("This template already uses a converted file"), existingRow_), 1);
    remove_ = new QPushButton(QStringLiteral("Remove"), existingRow_);
    existing->addWidget(remove_);
    // Decided once from the arguments; refresh() only enables or disables the button in this row.
    // A path of nothing but spaces counts as no converted file.
    existingRow_->setVisible(!args_.existingV3Path.trimmed().isEmpty());
    col->addWidget(existingRow_);

    auto* cards = new QHBoxLayout();
    cards->setSpacing(16);
    // box and details are references to the member pointers, so one call builds a card and also
    // fills the two fields that refresh() later writes to.
    auto card = [&](const QString& title, QLabel*& box, QLabel*& details, const QString& placeholder) {
        auto* w = new QWidget(page);
        w->setObjectName(QStringLiteral("gfxFileCard"));
        // The selector by object name keeps the border on the card itself; a bare rule would be
        // inherited by the labels inside it.
        w->setStyleSheet(QStringLiteral("#gfxFileCard{border:1px solid %1;border-radius:10px;}").arg(c.outlineVariant.name()));
        auto* v = new QVBoxLayout(w);
        auto* t = new QLabel(title, w);
        t->setStyleSheet(QStringLiteral("font-weight:600;"));
        v->addWidget(t);
        box = pictureBox(placeholder, w);
        box->setObjectName(QStringLiteral("gfxPictureBox"));
        v->addWidget(box);
        details = new QLabel(w);
        details->setWordWrap(true);
        v->addWidget(details);
        v->addStretch(1); // the two cards line up at the top whatever their details
        cards->addWidget(w, 1);
    };
    card(QStringLiteral("Current file"), sourceBox_, sourceDetails_, QStringLiteral("Loading..."));
    card(QStringLiteral("After converting"), outputBox_, outputDetails_, QStringLiteral("Not converted yet"));
    col->addLayout(cards);

    sizeLine_ = new QLabel(page);
    sizeLine_->setObjectName(QStringLiteral("gfxSizeLine"));
    sizeLine_->setTextFormat(Qt::RichText);
    sizeLine_->setContentsMargins(12, 8, 12, 8);
    col->addWidget(sizeLine_);

    bar_ = new QProgressBar(page);
    bar_->setTextVisible(false);
    bar_->setFixedHeight(6);
    col->addWidget(bar_);
    statusLabel_ = new QLabel(page);
    col->addWidget(statusLabel_);
    errorLabel_ = new QLabel(page);
    errorLabel_->setWordWrap(true);
    errorLabel_->setStyleSheet(QStringLiteral("color:%1;").arg(c.error.name()));
    col->addWidget(errorLabel_);

    auto* buttons = new QHBoxLayout();
    convert_ = new QPushButton(QStringLiteral("Convert"), page);
    // The doubled ampersand prints as one; a single one would be taken as the marker of a keyboard
    // shortcut.
    upload_ = new QPushButton(QStringLiteral("Upload && use"), page);
    convert_->setMinimumHeight(40);
    upload_->setMinimumHeight(40);
    buttons->addWidget(convert_, 1);
    buttons->addWidget(upload_, 1);
    col->addLayout(buttons);
    done_ = new QPushButton(QStringLiteral("Done"), page);
    done_->setMinimumHeight(40);
    col->addWidget(done_);
    col->addStretch(1);

    connect(convert_, &QPushButton::clicked, this, &AdminGfxMp4ConvertScreen::startConvert);
    connect(upload_, &QPushButton::clicked, this, &AdminGfxMp4ConvertScreen::startUpload);
    connect(remove_, &QPushButton::clicked, this, &AdminGfxMp4ConvertScreen::startRemove);
    connect(done_, &QPushButton::clicked, this, [this] { finish(true); });
}

// Derives the widgets' text and state from the fields alone, so it can be called at any moment and
// as often as progress arrives. Call it after changing a field that is shown on the page.
void AdminGfxMp4ConvertScreen::refresh()
{
    QStringList src;
    if (!resolution_.isEmpty())
        src << resolution_;
    if (duration_ > 0)
        src << QString::number(duration_, 'f', 1) + QStringLiteral(" sec");
    if (sourceSize_ > 0)
        src << mb(sourceSize_);
    sourceDetails_->setText(src.join(QLatin1Char('\n')));
    QStringList out;
    // The output card repeats the resolution and duration of the source, which holds because
    // attemptArgs() neither scales nor trims. A change there would need values of its own here.
    if (outputSize_ > 0) {
        if (!resolution_.isEmpty())
            out << resolution_;
        if (duration_ > 0)
            out << QString::number(duration_, 'f', 1) + QStringLiteral(" sec");
        out << mb(outputSize_);
    }
    outputDetails_->setText(out.join(QLatin1Char('\n')));
    showPicture(sourceBox_, sourcePicture_, QStringLiteral("Loading..."));
    showPicture(outputBox_, outputPicture_, QStringLiteral("Not converted yet"));

    const bool hasOutput = !outputPath_.isEmpty();
    // Three states: hidden until the source size is known, the current size alone before a
    // conversion, and both sizes once there is an output. For 10 MB and 4 MB it shows 10.00 MB
    // struck out, then 4.00 MB and "60% smaller" in green.
    if (sourceSize_ <= 0) {
        sizeLine_->clear();
        sizeLine_->hide();
    } else if (hasOutput) {
        const bool smaller = outputSize_ < sourceSize_;
        // A bigger file is told in orange on the page: a deeper orange on the light page,
        // where #ef6c00 read 2.9:1.
        const QString bigger = AppTheme::current().colors.dark ? QStringLiteral("#ef6c00") : QStringLiteral("#b34f00");
        sizeLine_->setText(QStringLiteral("<s>%1</s>&nbsp;&nbsp;&nbsp;→&nbsp;&nbsp;&nbsp;<b>%2</b>&nbsp;&nbsp;"
                                          "<span style='color:%3;font-weight:600;'>%4</span>")
                               .arg(mb(sourceSize_), mb(outputSize_), smaller ? QStringLiteral("#2e7d32") : bigger,
                                    comparison(sourceSize_, outputSize_)));
        // The light green ground keeps dark words in both appearances (15:1; the dark
        // theme's own light ink read 1.1:1 on it).
        sizeLine_->setStyleSheet(smaller ? QStringLiteral("background:#e8f5e9;color:#1c1b1f;border-radius:8px;") : QString());
        sizeLine_->show();
    } else {
        sizeLine_->setText(QStringLiteral("Current size ") + mb(sourceSize_));
        sizeLine_->setStyleSheet(QString());
        sizeLine_->show();
    }

    bar_->setVisible(busy_);
    // Only a fraction strictly between 0 and 1 is drawn as a measure, 0.5 becoming 500 of 1000. At
    // 0 or 1 the range 0 to 0 makes Qt show a moving bar with no amount.
    if (progress_ > 0 && progress_ < 1) {
        bar_->setRange(0, 1000);
        bar_->setValue(int(progress_ * 1000));
    } else {
        bar_->setRange(0, 0);
    }
    statusLabel_->setText(status_);
    statusLabel_->setVisible(busy_ && !status_.isEmpty());
    errorLabel_->setText(error_);
    errorLabel_->setVisible(!error_.isEmpty());
    remove_->setEnabled(!busy_);
    convert_->setText(hasOutput ? QStringLiteral("Convert again") : QStringLiteral("Convert"));
    // sourcePath_ is set only by a download that delivered a file, so after a failed one this
    // button stays disabled.
    convert_->setEnabled(!busy_ && !sourcePath_.isEmpty());
    upload_->setText(saved_ ? QStringLiteral("Saved") : QStringLiteral("Upload && use"));
    // Once saved, the same output cannot be sent again; startConvert() clears saved_ and so opens
    // the button for the new file.
    upload_->setEnabled(!busy_ && hasOutput && !saved_);
    done_->setVisible(saved_);
}

// Shared by the Done button and a successful removal: the page is closed first, then the signal
// tells listeners the result.
void AdminGfxMp4ConvertScreen::finish(bool result)
{
    AdminToolPage::close(this, result);
    emit finished(result);
}

namespace {

// The middle-frame picture of `file`; a forced VP8 decoder for the current file (it
// reads a WebM alpha channel), and the default decoder when that cannot read it.
QCoro::Task<QString> grabFrame(QString file, bool isSource, qint64 templateId, QString tag, double duration,
                               quint64 group)
{
    // No folder means no picture, and the empty path is returned instead of an error, so a missing
    // preview does not fail the download or conversion around it.
    const QString dir = AppDirs::cacheSubDirSync(QStringLiteral("gfx_mp4"));
    if (dir.isEmpty())
        co_return QString();
    // The tag keeps the two previews apart: for template 7 they are thumb_7_src.png and
    // thumb_7_out.png.
    const QString picture = QStringLiteral("%1/thumb_%2_%3.png").arg(dir).arg(templateId).arg(tag);
    // Half the duration, so 6.5 seconds seeks to "3.25". An unknown duration seeks to 0.00, the
    // start of the file.
    const QString seek = QString::number(duration > 0 ? duration / 2 : 0, 'f', 2);
    QStringList plain{QStringLiteral("-ss"), seek,        QStringLiteral("-i"), file, QStringLiteral("-vframes"),
                      QStringLiteral("1"),   QStringLiteral("-y"), picture};
    if (isSource) {
        // The decoder must stand before -i to apply to the input, so it is put in front of the
        // plain list.
        QStringList forced = QStringList{QStringLiteral("-c:v"), QStringLiteral("libvpx")} + plain;
        auto first = encode(forced, picture, group);
        if (co_await first)
            co_return picture;
    }
    auto fallback = encode(plain, picture, group);
    const bool ok = co_await fallback;
    co_return ok ? picture : QString();
}

} // namespace

void AdminGfxMp4ConvertScreen::startDownload()
{
    // The lambda captures nothing and takes the screen as a parameter, since parameters are copied
    // into the coroutine's own frame while captures would die with the lambda at the end of this
    // statement. The page can be closed during a wait, so self is tested after waiting and before
    // it is used again.
    [](QPointer<AdminGfxMp4ConvertScreen> self) -> QCoro::Task<void> {
        self->busy_ = true;
        self->error_.clear();
        self->status_ = QStringLiteral("Downloading the current file...");
        self->refresh();
        try {
            const QString url = Env::fileUrl(self->args_.filePath).value_or(QString());
            auto onProgress = [self](double f) {
                // The busy_ test drops a progress report that comes after the step has ended; it
                // would otherwise put a stale fraction back into progress_.
                if (self && self->busy_) {
                    self->progress_ = f;
                    self->refresh();
                }
            };
            auto download = GfxFileCacheService::download(self->args_.templateId, url, onProgress);
            const std::optional<QString> path = co_await download;
            if (!self)
                co_return;
            if (!path || !QFileInfo(*path).isFile())
                throw std::runtime_error("no file");
            auto probe = FFmpegService::probeVideoInfo(*path);
            const Json info = co_await probe;
            auto durationTask = FFmpegService::getVideoDuration(*path);
            const double duration = co_await durationTask;
            if (!self)
                co_return;
            // Missing numbers read as 0, and the resolution is then left out of the card instead
            // of showing "0 x 0".
            const int w = info.value("width", 0), h = info.value("height", 0);
            // From here the file can be converted once busy_ falls, even if the frame grab below
            // yields no picture.
            self->sourcePath_ = *path;
            self->sourceSize_ = fileBytesOf(*path);
            self->duration_ = duration;
            self->resolution_ = w > 0 && h > 0 ? QStringLiteral("%1 x %2").arg(w).arg(h) : QString();
            auto grab = grabFrame(*path, true, self->args_.templateId, QStringLiteral("src"), duration, self->group_);
            const QString picture = co_await grab;
            if (!self)
                co_return;
            self->sourcePicture_ = picture;
        } catch (...) {
            if (!self)
                co_return;
            self->error_ = kDownloadFailed;
        }
        // Success and failure both arrive here, so the page does not stay locked after an error.
        self->busy_ = false;
        self->progress_ = 0;
        self->status_.clear();
        self->refresh();
    }(this);
}

void AdminGfxMp4ConvertScreen::startConvert()
{
    if (sourcePath_.isEmpty() || busy_)
        return;
    [](QPointer<AdminGfxMp4ConvertScreen> self) -> QCoro::Task<void> {
        self->busy_ = true;
        self->error_.clear();
        self->progress_ = 0;
        self->status_ = QStringLiteral("Converting...");
        // The old result is forgotten before the new run, so a failed conversion leaves nothing to
        // upload and the comparison line disappears.
        self->outputPath_.clear();
        self->outputPicture_.clear();
        self->outputSize_ = 0;
        self->saved_ = false;
        self->refresh();
        try {
            const QString dir = AppDirs::cacheSubDirSync(QStringLiteral("gfx_mp4"));
            const QString output = QStringLiteral("%1/gfxv3_%2.mp4").arg(dir).arg(self->args_.templateId);
            // ffmpeg writes to the .part name, and only a finished file is renamed, so gfxv3_7.mp4
            // for template 7 is not seen half written.
            const QString temp = QStringLiteral("%1/gfxv3_%2.part").arg(dir).arg(self->args_.templateId);
            // QFile::rename() refuses to replace an existing file, so the previous output must be
            // gone before the rename below.
            QFile::remove(output);
            const bool filter = self->args_.isAnimationFile;
            // The total length in milliseconds handed to the run: 12.4 seconds gives 12400, and an
            // unknown duration is taken as 5 seconds, 5000.
            const qint64 totalMs = std::llround((self->duration_ > 0 ? self->duration_ : 5.0) * 1000.0);
            // The named VP8/VP9 decoders keep a WebM alpha channel; the last attempt lets
            // ffmpeg choose, so files of other kinds convert too.
            std::vector<std::pair<QString, bool>> attempts{{QStringLiteral("libvpx"), filter},
                                                           {QStringLiteral("libvpx-vp9"), filter}};
            // An animation file gets five attempts: both named decoders with premultiply, both
            // without it, then ffmpeg's own choice. Other files get three, as the first two
            // already run without the filter.
            if (filter) {
                attempts.emplace_back(QStringLiteral("libvpx"), false);
                attempts.emplace_back(QStringLiteral("libvpx-vp9"), false);
            }
            attempts.emplace_back(QString(), false);
            bool converted = false;
            for (const auto& [decoder, premultiply] : attempts) {
                auto onProgress = [self](double f) {
                    if (self && self->busy_) {
                        self->progress_ = f;
                        self->refresh();
                    }
                };
                // The path and the attempt's other values live in the coroutine frame, so they
                // stay valid while the run is awaited.
                const QString source = self->sourcePath_;
                auto attempt = encode(attemptArgs(decoder, premultiply, source, temp), temp, self->group_, onProgress,
                                      totalMs);
                converted = co_await attempt;
                // Closing the screen kills the run, which looks like a failed attempt; without
                // this test the loop would go on to the next decoder and touch a deleted screen.
                if (!self)
                    co_return;
                if (converted)
                    break;
            }
            if (!converted || !QFile::rename(temp, output))
                throw std::runtime_error("not converted");
            // Set before the preview is made, so an output whose frame cannot be grabbed still
            // counts and can be uploaded.
            self->outputPath_ = output;
            self->outputSize_ = fileBytesOf(output);
            auto grab = grabFrame(output, false, self->args_.templateId, QStringLiteral("out"), self->duration_,
                                  self->group_);
            const QString picture = co_await grab;
            if (!self)
                co_return;
            self->outputPicture_ = picture;
        } catch (...) {
            if (!self)
                co_return;
            self->error_ = kConvertFailed;
        }
        self->busy_ = false;
        self->status_.clear();
        self->refresh();
    }(this);
}

void AdminGfxMp4ConvertScreen::startUpload()
{
    if (outputPath_.isEmpty() || busy_)
        return;
    [](QPointer<AdminGfxMp4ConvertScreen> self) -> QCoro::Task<void> {
        self->busy_ = true;
        self->error_.clear();
        self->status_ = QStringLiteral("Uploading...");
        self->refresh();
        try {
            // The converted file is read from disk into memory as a whole, and a file that can no
            // longer be opened ends in the same message as a failed request.
            QFile file(self->outputPath_);
            if (!file.open(QIODevice::ReadOnly))
                throw std::runtime_error("cannot read the converted file");
            const QString id = QString::number(self->args_.templateId);
            ApiService::FileParts files{{QStringLiteral("gfx_file"),
                                         MultipartFileData{QStringLiteral("gfxv3_") + id + QStringLiteral(".mp4"),
                                                           file.readAll()}}};
            ApiService::FormFields fields{{QStringLiteral("template_id"), id}};
            auto send = ApiService::instance().multipart(QStringLiteral("admin/save_gfx_v3"), files, fields);
            const Json reply = co_await send;
            if (!self)
                co_return;
            // Either flag being true counts as saved. A refusal shows the server's own message
            // where it has one, while an exception shows the fixed sentence.
            if (truthy(reply, "status") || truthy(reply, "success"))
                self->saved_ = true;
            else
                self->error_ = messageOf(reply, kUploadFailed);
        } catch (...) {
            if (!self)
                co_return;
            self->error_ = kUploadFailed;
        }
        self->busy_ = false;
        self->status_.clear();
        self->refresh();
        if (self->saved_)
            Notice::show(self, QStringLiteral("Saved. This template now uses the new file."));
    }(this);
}

void AdminGfxMp4ConvertScreen::startRemove()
{
    if (busy_)
        return;
    [](QPointer<AdminGfxMp4ConvertScreen> self) -> QCoro::Task<void> {
        auto ask = ConfirmDialog::ask(self, QStringLiteral("Remove converted file"),
                                      QStringLiteral("This template will go back to the original file. You can "
                                                     "convert again any time."),
                                      QStringLiteral("Cancel"), QStringLiteral("Remove"));
        const bool yes = co_await ask;
        // busy_ is not set while the question is open, so another step may have begun meanwhile;
        // it is tested again here, along with the screen itself.
        if (!yes || !self || self->busy_)
            co_return;
        self->busy_ = true;
        self->status_ = QStringLiteral("Removing...");
        self->refresh();
        try {
            auto send = ApiService::instance().post(QStringLiteral("admin/delete_gfx_v3"),
                                                    Json{{"template_id", self->args_.templateId}});
            const Json reply = co_await send;
            if (!self)
                co_return;
            if (truthy(reply, "status")) {
                // Shown on the window instead of this page, because finish() closes the page
                // straight after.
                Notice::show(self->window(), QStringLiteral("Removed. The original file is in use again."));
                self->finish(true);
                // Leaves without the usual reset below: the page is closing, and its buttons stay
                // disabled until it is gone.
                co_return;
            }
            self->error_ = messageOf(reply, kRemoveFailed);
        } catch (...) {
            if (!self)
                co_return;
            self->error_ = kRemoveFailed;
        }
        self->busy_ = false;
        self->status_.clear();
        self->refresh();
    }(this);
}
