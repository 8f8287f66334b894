/*
 * Lets the user cut a frame video into parts, drop some and have the rest built into one clip. The
 * player owns the part list in source seconds; the dialog keeps the selection and the build state.
 * User actions change those and end in refresh(), which sets the controls from them, while the
 * player's changed signal also drives showFrame(). run() is the way in for callers: it opens the
 * dialog, waits for it to finish and hands back the result that buildClip() stored.
 */
#include "app/screens/live_studio/frames/frame_trim_dialog.h"

#include "app/config/zq_colors.h"
#include "app/screens/live_studio/frames/frame_time_map.h"
#include "app/screens/live_studio/frames/frame_trim_player.h"
#include "app/screens/live_studio/frames/frame_trim_strip.h"
#include "app/services/video_controller.h"
#include "app/widgets/desk/zq_button.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// HexArgb keeps the alpha, which the plain "#rrggbb" name would lose in the style sheet.
QString trimDialogCss(std::uint32_t argb) { return QColor::fromRgba(argb).name(QColor::HexArgb); }

} // namespace

// A probed length that is zero, negative or not finite is passed on as 0, which the player takes
// as unknown and replaces with the length it finds itself.
FrameTrimDialog::FrameTrimDialog(QString path, double probedSec, Build build, QWidget* parent)
    : QDialog(parent)
    , path_(std::move(path))
    , build_(std::move(build))
    , player_(new FrameTrimPlayer(path_, probedSec > 0 && std::isfinite(probedSec) ? probedSec : 0, this))
{
    setWindowTitle(tr("Trim frame"));
    setModal(true);
    // The widgets must exist before the player opens, because its changed signal leads to
    // refresh() and showFrame(), which use them unchecked.
    buildLayout();
    connect(player_, &FrameTrimPlayer::changed, this, [this] { refresh(); });
    player_->open();
    refresh();
}

// The player's own destructor releases again later, which does nothing the second time.
FrameTrimDialog::~FrameTrimDialog() { player_->release(); }

void FrameTrimDialog::buildLayout()
{
    const ZqColors& c = ZqColors::of(this);
    const QRect screen = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                          : QRect(0, 0, 1280, 800);
    resize(std::min(int(screen.width() * 0.9), 980), std::min(int(screen.height() * 0.88), 640));
    setStyleSheet(QStringLiteral("FrameTrimDialog { background: %1; } QLabel { color: %2; }")
                      .arg(trimDialogCss(c.panel), trimDialogCss(c.text)));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(12);

    auto* title = new QLabel(tr("Trim frame"), this);
    QFont big = title->font();
    big.setPixelSize(17);
    big.setBold(true);
    title->setFont(big);
    column->addWidget(title);

    video_ = new QLabel(this);
    video_->setObjectName(QStringLiteral("trimFramePicture"));
    video_->setAlignment(Qt::AlignCenter);
    video_->setMinimumHeight(160);
    // The width hint is ignored, so a wide picture cannot stretch the dialog; together with the
    // minimum height this lets the label shrink again after a large picture.
    video_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Expanding);
    video_->setStyleSheet(QStringLiteral("background: black; color: white;"));
    column->addWidget(video_, 1);

    auto* controls = new QHBoxLayout;
    play_ = new ZqButton(QString(), this);
    play_->setIcon(ZqIcon::Glyph::play);
    connect(play_, &QAbstractButton::clicked, this, [this] { playPause(); });
    time_ = new QLabel(this);
    // The desk's sans face draws its digits all one width, so the time does not jitter.
    split_ = new ZqButton(tr("Split"), this);
    split_->setIcon(ZqIcon::Glyph::edit);
    split_->setFixedWidth(96);
    connect(split_, &QAbstractButton::clicked, this, [this] { split(); });
    delete_ = new ZqButton(tr("Delete part"), this);
    delete_->setIcon(ZqIcon::Glyph::trash);
    delete_->setDanger(true);
    delete_->setFixedWidth(124);
    connect(delete_, &QAbstractButton::clicked, this, [this] { deletePart(); });
    original_ = new QLabel(this);
    original_->setStyleSheet(QStringLiteral("color: %1;").arg(trimDialogCss(c.textMuted)));
    controls->addWidget(play_);
    controls->addWidget(time_);
    controls->addSpacing(8);
    controls->addWidget(split_);
    controls->addWidget(delete_);
    controls->addStretch(1);
    controls->addWidget(original_);
    column->addLayout(controls);

    strip_ = new FrameTrimStrip(this);
    strip_->pressedAt = [this](double t) { pressAt(t); };
    column->addWidget(strip_);

    auto* bottom = new QHBoxLayout;
    progressBar_ = new QProgressBar(this);
    progressBar_->setFixedSize(160, 6);
    progressBar_->setTextVisible(false);
    // A range of 0 to 0 draws the bar as busy. refresh() sets 0 to 100 once a fraction above zero
    // has arrived.
    progressBar_->setRange(0, 0);
    bottomText_ = new QLabel(this);
    cancel_ = new ZqButton(tr("Cancel"), this);
    connect(cancel_, &QAbstractButton::clicked, this, [this] { reject(); });
    done_ = new ZqButton(tr("Done"), this);
    done_->setIcon(ZqIcon::Glyph::check);
    done_->setPrimary(true);
    done_->setFixedWidth(120);
    connect(done_, &QAbstractButton::clicked, this, [this] { buildClip(); });
    bottom->addWidget(progressBar_);
    bottom->addWidget(bottomText_, 1);
    bottom->addWidget(cancel_);
    bottom->addWidget(done_);
    column->addLayout(bottom);

    connect(player_, &FrameTrimPlayer::changed, this, [this] { showFrame(); });
}

const std::vector<StudioSegment>& FrameTrimDialog::parts() const { return player_->segments(); }

double FrameTrimDialog::clipSec() const { return player_->duration(); }

QString FrameTrimDialog::secondsText(double sec) { return QStringLiteral("%1s").arg(sec, 0, 'f', 2); }

void FrameTrimDialog::showFrame()
{
    if (player_->failed()) {
        video_->setPixmap(QPixmap());
        video_->setText(tr("This video cannot be played here."));
        return;
    }
    VideoController* controller = player_->controller();
    // The controller does not exist until the player opens, so it is hooked up here when first
    // seen. watched_ keeps later calls from adding the same connection again, which would paint
    // each frame several times.
    if (controller && controller != watched_) {
        watched_ = controller;
        connect(controller, &VideoController::frameChanged, this, [this] { showFrame(); });
    }
    const QImage frame = controller && player_->ready() ? controller->currentFrame() : QImage();
    // A null frame from a ready player leaves the last picture standing, so the view does not
    // flash empty between frames.
    if (frame.isNull()) {
        if (!player_->ready())
            video_->setText(QStringLiteral("…"));
        return;
    }
    video_->setPixmap(QPixmap::fromImage(frame.scaled(video_->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

// With parts 0-2 and 5-8 and the player at source second 6, the text reads "3.00s / 5.00s": two
// seconds of the first part and one of the second, out of five kept.
void FrameTrimDialog::refresh()
{
    const std::vector<StudioSegment>& segs = parts();
    const double kept = FrameTimeMap::total(segs);
    const double headOut = FrameTimeMap::toOut(segs, player_->position());
    const bool ready = player_->ready();
    play_->setEnabled(ready && !building_);
    play_->setIcon(player_->playing() ? ZqIcon::Glyph::stop : ZqIcon::Glyph::play);
    play_->setToolTip(player_->playing() ? tr("Pause") : tr("Play"));
    time_->setText(secondsText(headOut) + QStringLiteral(" / ") + secondsText(kept));
    split_->setEnabled(ready && !building_);
    // Two parts are needed, so that one is left after the deletion.
    delete_->setEnabled(!building_ && selected_ && segs.size() >= 2);
    original_->setText(tr("Original ") + secondsText(clipSec()));
    strip_->setEnabled(!building_);
    strip_->setParts(segs, selected_, headOut);

    progressBar_->setVisible(building_);
    if (progress_ > 0)
        progressBar_->setRange(0, 100);
    progressBar_->setValue(int(std::lround(progress_ * 100)));
    const ZqColors& c = ZqColors::of(this);
    if (building_) {
        bottomText_->setStyleSheet(QString());
        bottomText_->setText(progress_ > 0 ? tr("Building the frame… %1%").arg(std::lround(progress_ * 100))
                                           : tr("Building the frame…"));
    } else {
        bottomText_->setStyleSheet(QStringLiteral("color: %1;").arg(trimDialogCss(c.redText)));
        bottomText_->setText(note_);
    }
    cancel_->setEnabled(!building_);
    done_->setText(building_ ? tr("Building…") : tr("Done"));
    // A video that cannot be played here can still be built as long as its length is known, for
    // instance from the probe.
    done_->setEnabled(!building_ && (ready || player_->failed()) && clipSec() > 0);
}

void FrameTrimDialog::seekTo(double sourceSec)
{
    player_->seek(sourceSec);
    refresh();
}

// The strip speaks in output seconds and the player in source seconds. With parts 0-2 and 5-8, a
// press at 3 seeks to 6 and selects the second part, index 1.
void FrameTrimDialog::pressAt(double outSec)
{
    if (building_)
        return;
    player_->pause();
    const double src = FrameTimeMap::toSrc(parts(), outSec);
    player_->seek(src);
    selected_ = FrameTimeMap::partAt(parts(), src);
    refresh();
}

void FrameTrimDialog::split()
{
    if (building_)
        return;
    std::vector<StudioSegment> segs = parts();
    const double head = player_->position();
    const std::optional<int> at = FrameTimeMap::partAt(segs, head);
    if (!at)
        return;
    const StudioSegment part = segs[std::size_t(*at)];
    // Keeps both halves at least kSplitMargin long. In a part 5-8, a head at 5.05 is refused,
    // while 6 gives 5-6 and 6-8.
    if (head - part.s < kSplitMargin || part.e - head < kSplitMargin)
        return;
    segs[std::size_t(*at)] = {part.s, head};
    segs.insert(segs.begin() + *at + 1, StudioSegment{head, part.e});
    player_->setSegments(std::move(segs));
    // The right half becomes the selected one, so "Delete part" next removes what follows the cut.
    selected_ = *at + 1;
    refresh();
}

void FrameTrimDialog::deletePart()
{
    std::vector<StudioSegment> segs = parts();
    // The index is checked against the current list because the player can replace its parts by a
    // single one when it learns the real length, while selected_ stays as it was.
    if (building_ || !selected_ || *selected_ < 0 || *selected_ >= int(segs.size()) || segs.size() < 2)
        return;
    segs.erase(segs.begin() + *selected_);
    player_->setSegments(std::move(segs));
    // The old index would now point at the following part or past the end.
    selected_.reset();
    refresh();
}

void FrameTrimDialog::playPause()
{
    if (player_->playing())
        player_->pause();
    else
        player_->play();
    refresh();
}

// The dialog can be destroyed while the build runs, so after the wait nothing of it is touched
// before self has been checked. The building_ flag, set before the first refresh, locks the
// controls and turns a second call away.
QCoro::Task<void> FrameTrimDialog::buildClip()
{
    const double length = clipSec();
    if (building_ || !(length > 0) || parts().empty() || !build_)
        co_return;
    building_ = true;
    progress_ = 0;
    note_.clear();
    player_->pause();
    // The result's length is later taken from this same copy, so it matches the parts that were
    // handed to the build.
    const std::vector<StudioSegment> copy = parts();
    refresh();
    QPointer<FrameTrimDialog> self(this);
    auto building = build_(copy, length, [self](double fraction) {
        if (!self)
            return;
        // The fraction comes from outside: NaN becomes 0 and the rest is held to 0..1 before it
        // turns into a percentage.
        self->progress_ = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
        self->refresh();
    });
    const std::optional<QString> built = co_await building;
    if (!self)
        co_return;
    // Cleared before refresh(), which would otherwise keep the controls locked after a failure.
    // The parts are untouched, so the user can try again.
    building_ = false;
    if (!built) {
        note_ = tr("The frame could not be built. Please try again.");
        refresh();
        co_return;
    }
    const double kept = FrameTimeMap::total(copy);
    // Parts 0-2 and 5-8 give 5 seconds. A total of 0.01 or less is not used as a length; the whole
    // clip's stands in.
    result_ = Result{*built, kept > 0.01 ? kept : length};
    accept();
}

// Closing the window also ends up here through QDialog, so this one check covers it as well.
void FrameTrimDialog::reject()
{
    if (building_)
        return;
    QDialog::reject();
}

QCoro::Task<std::optional<FrameTrimDialog::Result>> FrameTrimDialog::run(QWidget* parent, QString path,
                                                                        double probedSec, Build build)
{
    QPointer<QWidget> owner(parent);
    // Remembered because a null owner after the wait can mean two things: there never was a
    // parent, which is fine, or it has been destroyed, which gives no result.
    const bool hadOwner = parent != nullptr;
    QPointer<FrameTrimDialog> dialog(new FrameTrimDialog(std::move(path), probedSec, std::move(build), parent));
    // The dialog must outlive its closing, since its result is read after finished; it is deleted
    // below instead.
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // A parent that is destroyed takes the dialog with it as its child.
    if (!dialog)
        co_return std::nullopt;
    const std::optional<Result> result = (owner || !hadOwner) ? dialog->built() : std::nullopt;
    dialog->deleteLater();
    co_return result;
}
