/*
 * Builds a modal dialog that plays one video from a local file or a network address, behind a
 * common playback object that owns the picture widget. The constructor wires everything up and
 * starts playback. After that, button clicks, clicks on the picture and slider drags go to the
 * playback object, and its changed signal leads back to refresh(), which derives every control
 * from the current state. A failure is stored as text and from then on replaces the picture and
 * controls. showVideoPopup() wraps the dialog's life in a coroutine that deletes it after it
 * closes.
 */
#include "app/widgets/video_popup.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/widgets/header_video_player.h"
#include "app/widgets/local_playback.h"
#include "app/widgets/spinner.h"

namespace {

// Pads to at least two digits with zeros (7 gives 07). Longer numbers are not cut, so formatTime()
// takes whole hours and minutes off first.
QString twoDigits(qint64 v)
{
    return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
}

} // namespace

// Each unit is a running total, so the larger unit is subtracted before printing. For 7384999 ms:
// seconds = 7384, minutes = 123, hours = 2, which leaves 123 - 120 = 3 minutes and 7384 - 7380 = 4
// seconds, shown as 2:03:04. The leftover milliseconds are dropped, not rounded.
QString VideoPopup::formatTime(qint64 ms)
{
    const qint64 seconds = ms / 1000, minutes = seconds / 60, hours = minutes / 60;
    const QString mmss = twoDigits(minutes - 60 * hours) + QLatin1Char(':') + twoDigits(seconds - 60 * minutes);
    return hours < 1 ? mmss : QString::number(hours) + QLatin1Char(':') + mmss;
}

VideoPopup::VideoPopup(const QString& name, const std::optional<QString>& filePath,
                       const std::optional<QString>& networkUrl, const QMap<QString, QString>& httpHeaders,
                       QWidget* parent)
    : QDialog(parent)
{
    setModal(true);
    setWindowTitle(name);
    setStyleSheet(QStringLiteral("VideoPopup { background: #15171c; } QLabel { color: #e8e8ea; }"));
    // The size has to be settled before the title is made, because the title is shortened to fit
    // width().
    if (parent) {
        const QSize area = parent->window()->size();
        resize(int(area.width() * 0.92), int(area.height() * 0.86));
    } else {
        resize(960, 640);
    }
    auto* layout = new QVBoxLayout(this);
    auto* top = new QHBoxLayout;
    auto* title = new QLabel(this);
    // Plain text keeps a file name that happens to contain markup from being rendered as rich
    // text.
    title->setTextFormat(Qt::PlainText);
    title->setText(fontMetrics().elidedText(name, Qt::ElideRight, width() - 80));
    title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
    auto* close = new QPushButton(QStringLiteral("✕"), this);
    close->setFlat(true);
    close->setToolTip(QStringLiteral("Close"));
    close->setProperty("variant", "text");
    close->setStyleSheet(QStringLiteral("color: #e8e8ea; font-size: 18px; border: none;"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    top->addWidget(title, 1);
    top->addWidget(close);
    layout->addLayout(top);

    // An empty path counts as no path. If there is no network address either, the network player
    // is still created, with an empty address.
    const bool local = filePath && !filePath->isEmpty();
    if (local)
        playback_ = std::make_unique<LocalPlayback>(*filePath);
    else
        playback_ = std::make_unique<HeaderVideoPlayer>(networkUrl.value_or(QString()), httpHeaders);

    auto* stage = new QWidget(this);
    middle_ = new QStackedLayout(stage);
    // StackAll keeps all the layers visible on top of each other, so what the user sees depends on
    // show / hide and on the raise() calls in refresh().
    middle_->setStackingMode(QStackedLayout::StackAll);
    QWidget* picture = playback_->view();
    picture->setParent(stage);
    // The playback object supplies the picture widget, so its clicks are caught with an event
    // filter instead of an override.
    picture->installEventFilter(this);
    playMark_ = new QLabel(QStringLiteral("▶"), stage);
    playMark_->setAlignment(Qt::AlignCenter);
    // The mark lies over the picture. Without this attribute it would swallow the click that is
    // meant to resume playback.
    playMark_->setAttribute(Qt::WA_TransparentForMouseEvents);
    playMark_->setStyleSheet(QStringLiteral("font-size: 72px; color: rgba(255,255,255,0.85); background: transparent;"));
    error_label_ = new QLabel(stage);
    error_label_->setAlignment(Qt::AlignCenter);
    spinner_ = new Spinner(32, 3, stage);
    middle_->addWidget(spinner_);
    middle_->addWidget(picture);
    middle_->addWidget(playMark_);
    middle_->addWidget(error_label_);
    layout->addWidget(stage, 1);

    bottom_ = new QWidget(this);
    auto* bar = new QVBoxLayout(bottom_);
    scrub_ = new QSlider(Qt::Horizontal, bottom_);
    // sliderMoved fires only while the user drags. The setValue() in refresh() does not emit it,
    // so following the position never causes a seek.
    connect(scrub_, &QSlider::sliderMoved, this, [this](int ms) { playback_->seek(ms); });
    auto* row = new QHBoxLayout;
    position_ = new QLabel(bottom_);
    toggle_ = new QPushButton(bottom_);
    toggle_->setFlat(true);
    toggle_->setProperty("variant", "text");
    toggle_->setStyleSheet(QStringLiteral("color: #e8e8ea; font-size: 18px; border: none;"));
    connect(toggle_, &QPushButton::clicked, this, &VideoPopup::togglePlay);
    duration_ = new QLabel(bottom_);
    row->addWidget(position_);
    row->addStretch();
    row->addWidget(toggle_);
    row->addStretch();
    row->addWidget(duration_);
    bar->addWidget(scrub_);
    bar->addLayout(row);
    layout->addWidget(bottom_);

    // Connected before start(), so a change or failure reported during the start is not lost. A
    // failure at that point is kept in error_ and shown by the refresh() below.
    connect(playback_.get(), &PopupPlayback::changed, this, &VideoPopup::refresh);
    connect(playback_.get(), &PopupPlayback::failed, this, &VideoPopup::fail);
    playback_->start();
    ready_ = true;
    refresh();
}

VideoPopup::~VideoPopup()
{
    // The player stops (and lets go of its picture) before the widgets go; what it
    // says while stopping is no longer shown.
    playback_->disconnect(this);
    // Stops events of the picture from reaching eventFilter() while the playback object is being
    // torn down.
    playback_->view()->removeEventFilter(this);
    playback_.reset();
}

void VideoPopup::togglePlay()
{
    // After a failure there is nothing to toggle, and error_ is never cleared, so a click on the
    // picture has no effect from then on.
    if (!ready_ || !error_.isEmpty())
        return;
    if (playback_->isPlaying())
        playback_->pause();
    else
        playback_->play();
    refresh();
}

void VideoPopup::fail()
{
    error_ = QStringLiteral("Could not play this video");
    refresh();
}

void VideoPopup::refresh()
{
    // An error overrides everything else. The label gets an opaque background and is raised so
    // that it covers the picture, the spinner and the play mark.
    if (!error_.isEmpty()) {
        error_label_->setText(error_);
        error_label_->setStyleSheet(QStringLiteral("background: #15171c; font-size: 15px;"));
        error_label_->show();
        error_label_->raise();
        bottom_->hide();
        return;
    }
    error_label_->hide();
    bottom_->setVisible(ready_);
    const bool playing = playback_->isPlaying();
    // Waiting for the first picture.
    spinner_->setVisible(playback_->durationMs() <= 0 && playback_->positionMs() <= 0);
    if (spinner_->isVisible())
        spinner_->raise();
    playMark_->setVisible(!playing);
    // Raised after the spinner, so the mark stays on top when both are visible.
    playMark_->raise();
    toggle_->setText(playing ? QStringLiteral("❚❚") : QStringLiteral("▶"));
    const qint64 total = playback_->durationMs(), now = playback_->positionMs();
    // While the handle is held, the slider is left alone so that playback progress does not pull
    // it away from the user. The time labels keep updating.
    if (!scrub_->isSliderDown()) {
        // The slider counts in milliseconds. The range is set before the value because QSlider
        // clamps a value to the current range, and an unknown negative length becomes 0.
        scrub_->setRange(0, int(std::max<qint64>(total, 0)));
        scrub_->setValue(int(now));
    }
    position_->setText(formatTime(now));
    duration_->setText(formatTime(total));
}

bool VideoPopup::eventFilter(QObject* watched, QEvent* event)
{
    // Toggles on release and consumes the event. The null check covers events that arrive when the
    // playback object is already gone.
    if (playback_ && watched == playback_->view() && event->type() == QEvent::MouseButtonRelease) {
        togglePlay();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

// The arguments are taken by value because the coroutine outlives the call expression that passed
// them.
QCoro::Task<void> showVideoPopup(QWidget* context, QString name, std::optional<QString> filePath,
                                 std::optional<QString> networkUrl, QMap<QString, QString> httpHeaders)
{
    // The parent window may delete the popup first. The QPointer is then null, and the delete at
    // the end does nothing.
    QPointer<VideoPopup> popup = new VideoPopup(name, filePath, networkUrl, httpHeaders, context ? context->window() : nullptr);
    popup->open();
    co_await qCoro(popup.data(), &QDialog::finished);
    delete popup.data();
}
