/*
 * Shows a re-encoded clip in a small dialog and hands back a yes or no as an awaitable result. The
 * constructor builds the widgets, draws the waiting state and then opens the player, whose signals
 * move the dialog once into either the ready or the failed state. Both states pass through
 * refresh(), which derives the visible layer, the picture height, the buttons and the figures from
 * those two flags. ask() wraps the dialog's life in a task that ends on an answer or on the
 * dialog's destruction.
 */
#include "app/screens/template_editor_screen/gfx_preview_dialog.h"

#include <QDebug>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStackedLayout>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/services/video_controller.h"
#include "app/widgets/frame_view.h"
#include "app/widgets/spinner.h"

namespace {

constexpr int kGfxPreviewPictureWidth = 420;

// The three-argument arg() fills all places in one pass, so a percent sign inside a label or value
// is not taken for another placeholder.
QString gfxPreviewFigure(const QString& label, const QString& value)
{
    // The name in the theme's quieter text tone: a fixed light grey read near 2:1 on the
    // light dialog.
    return QStringLiteral("<span style='color:%3'>%1</span> <b>%2</b>")
        .arg(label, value, AppTheme::current().colors.onSurfaceVariant.name());
}

} // namespace

GfxPreviewDialog::GfxPreviewDialog(QString path, qint64 pickedBytes, double lengthSec, QWidget* parent)
    : QDialog(parent)
    , path_(std::move(path))
    , pickedBytes_(pickedBytes)
    , lengthSec_(lengthSec)
{
    setObjectName(QStringLiteral("gfxCheckDialog"));
    setWindowTitle(QStringLiteral("Check the frame"));
    setMaximumWidth(460);
    auto* column = new QVBoxLayout(this);
    auto* title = new QLabel(QStringLiteral("<b>Check the frame</b>"), this);
    column->addWidget(title);

    auto* area = new QWidget(this);
    auto* stack = new QStackedLayout(area);
    // StackAll keeps both layers shown and only raises the current one, so the spinner and text
    // lie over the picture until refresh() brings the picture to the front.
    stack->setStackingMode(QStackedLayout::StackAll);
    picture_ = new FrameView(area);
    picture_->setObjectName(QStringLiteral("gfxCheckPicture"));
    auto* waiting = new QWidget(area);
    auto* waitingColumn = new QVBoxLayout(waiting);
    waitingColumn->addStretch(1);
    spinner_ = new Spinner(28, 3, waiting);
    waitingColumn->addWidget(spinner_, 0, Qt::AlignHCenter);
    status_ = new QLabel(QStringLiteral("Loading preview…"), waiting);
    status_->setObjectName(QStringLiteral("gfxCheckStatus"));
    status_->setWordWrap(true);
    status_->setAlignment(Qt::AlignCenter);
    status_->setStyleSheet(QStringLiteral("color: white; padding: 12px;"));
    waitingColumn->addWidget(status_);
    waitingColumn->addStretch(1);
    stack->addWidget(waiting);
    stack->addWidget(picture_);
    area->setFixedSize(kGfxPreviewPictureWidth, kGfxPreviewPictureWidth * 9 / 16);
    column->addWidget(area, 0, Qt::AlignHCenter);

    figures_ = new QLabel(this);
    figures_->setObjectName(QStringLiteral("gfxCheckFigures"));
    figures_->setWordWrap(true);
    column->addWidget(figures_);
    auto* buttons = new QHBoxLayout;
    auto* another = new QPushButton(QStringLiteral("Choose another"), this);
    another->setObjectName(QStringLiteral("gfxChooseAnother"));
    use_ = new QPushButton(QStringLiteral("Use this"), this);
    use_->setObjectName(QStringLiteral("gfxUseThis"));
    buttons->addStretch(1);
    buttons->addWidget(another);
    buttons->addWidget(use_);
    column->addLayout(buttons);
    connect(another, &QPushButton::clicked, this, &QDialog::reject);
    connect(use_, &QPushButton::clicked, this, &QDialog::accept);
    // The player goes with the dialog, whichever way it closes.
    connect(this, &QDialog::finished, this, [this] {
        if (player_)
            player_->release();
    });
    // Needs every widget above to exist, and runs before the player opens so that the dialog
    // starts with the spinner and "Use this" disabled.
    refresh();
    openPlayer();
}

// Covers a dialog deleted with its parent, which never emits finished. After a normal close this
// is a second release() on the same player, since player_ stays set.
GfxPreviewDialog::~GfxPreviewDialog()
{
    if (player_)
        player_->release();
}

// The signals are connected and the timeout armed before open(), so an early result from the
// player is not lost.
void GfxPreviewDialog::openPlayer()
{
    player_ = videoControllerForPath(path_);
    VideoController* player = player_.get();
    player->setLooping(true);
    player->setVolume(0);
    connect(player, &VideoController::ready, this, &GfxPreviewDialog::onReady);
    connect(player, &VideoController::failed, this, &GfxPreviewDialog::onFailed);
    connect(player, &VideoController::frameChanged, this, [this, player] {
        // The size is tested before setFrame() replaces the picture; afterwards it would no longer
        // be empty and the first frame would go unnoticed. Later frames skip refresh(), so the
        // dialog is not laid out again for each one.
        const QImage frame = player->currentFrame();
        // The first picture tells the clip's size: the picture area and figures follow it.
        const bool firstSize = picture_->frameSize().isEmpty() && !frame.isNull();
        picture_->setFrame(frame);
        if (firstSize)
            refresh();
    });
    // The timer is bound to the dialog, so it cannot fire into a deleted one. With 15000 ms the
    // logged reason reads "no picture within 15 s".
    QTimer::singleShot(kOpenTimeoutMs, this, [this] {
        if (!ready_)
            onFailed(QStringLiteral("no picture within %1 s").arg(kOpenTimeoutMs / 1000));
    });
    player->open();
}

void GfxPreviewDialog::onReady()
{
    // The first outcome wins. A clip that becomes ready after the timeout stays in the failed
    // state, and a repeated signal does nothing.
    if (failed_ || ready_)
        return;
    ready_ = true;
    player_->play();
    refresh();
}

void GfxPreviewDialog::onFailed(const QString& why)
{
    // An error after playback has begun is ignored too, so the picture is not replaced by the
    // failure text.
    if (failed_ || ready_)
        return;
    failed_ = true;
    // The player is let go with the dialog, not here: this may run inside its own signal.
    qWarning().noquote() << "[GfxPreview] could not play " + path_ + ": " + why;
    if (player_)
        player_->pause();
    refresh();
}

void GfxPreviewDialog::refresh()
{
    // The cast relies on picture_ sitting directly in the area widget whose layout is the
    // QStackedLayout made in the constructor; putting another widget between them would break it.
    auto* stack = static_cast<QStackedLayout*>(picture_->parentWidget()->layout());
    stack->setCurrentWidget(ready_ ? static_cast<QWidget*>(picture_) : status_->parentWidget());
    spinner_->setVisible(!ready_ && !failed_);
    if (failed_)
        status_->setText(QStringLiteral("The frame is ready, but it could not be played here. You can still use it."));
    const double aspect = ready_ && player_ ? player_->aspectRatio() : 0;
    // Height follows the clip's aspect at a fixed width of 420: 16:9 gives 236, a square clip 420,
    // while an upright 9:16 clip would need 746 and is held to 560. An aspect of zero, as before
    // the player is ready, falls back to 16:9.
    const int height = aspect > 0 ? std::clamp(int(kGfxPreviewPictureWidth / aspect), 80, 560) : kGfxPreviewPictureWidth * 9 / 16;
    picture_->parentWidget()->setFixedSize(kGfxPreviewPictureWidth, height);
    // Stays disabled only while the outcome is open; a failed clip may still be taken.
    use_->setEnabled(ready_ || failed_);
    showFigures();
    // The picture's new height and the figures' wrapped lines need room: without this the
    // dialog keeps its first size and lays the picture over the figures.
    layout()->activate();
    adjustSize();
}

void GfxPreviewDialog::showFigures()
{
    QStringList parts;
    parts << gfxPreviewFigure(QStringLiteral("Size"), megabytes(pickedBytes_) + QStringLiteral(" → ")
                                                          + megabytes(QFileInfo(path_).size()));
    // The frame size is asked for only once ready, and its figure is left out while the width is
    // zero.
    const QSize frame = ready_ && player_ ? player_->videoSize() : QSize();
    if (frame.width() > 0)
        parts << gfxPreviewFigure(QStringLiteral("Frame"), QStringLiteral("%1 x %2").arg(frame.width()).arg(frame.height()));
    if (lengthSec_ >= 0.001)
        parts << gfxPreviewFigure(QStringLiteral("Length"), QString::number(lengthSec_, 'f', 1) + QLatin1Char('s'));
    parts << gfxPreviewFigure(QStringLiteral("Speed"), QStringLiteral("15 fps"));
    figures_->setText(parts.join(QStringLiteral("&nbsp;&nbsp;&nbsp;")));
}

QString GfxPreviewDialog::megabytes(qint64 bytes)
{
    // Counts 1048576 bytes to the MB, so 1572864 bytes read "1.5 MB".
    return QString::number(double(bytes) / 1048576, 'f', 1) + QStringLiteral(" MB");
}

GfxPreviewDialog* GfxPreviewDialog::openOver(QWidget* parent)
{
    if (!parent)
        return nullptr;
    // A closed dialog remains a child until its deferred deletion runs, so hidden ones are
    // skipped. The search also reaches nested children.
    for (auto* d : parent->findChildren<GfxPreviewDialog*>())
        if (d->isVisible())
            return d;
    return nullptr;
}

QCoro::Task<bool> GfxPreviewDialog::ask(QWidget* parent, QString path, qint64 pickedBytes, double lengthSec)
{
    auto* dialog = new GfxPreviewDialog(std::move(path), pickedBytes, lengthSec, parent);
    // The answer arrives through a timer of this task's own: the dialog may be deleted
    // with its parent (the editor closed) without ever finishing, and the task must still
    // end so the pick lets go of its work files.
    QTimer answered;
    // Single shot with no delay: finished and destroyed may both start it, yet the task is resumed
    // from the event loop and not from inside the dialog's own signal.
    answered.setSingleShot(true);
    answered.setInterval(0);
    auto taken = std::make_shared<bool>(false);
    // Using the timer as context drops these connections when the task's frame ends, so a dialog
    // destroyed later cannot touch the dead timer.
    QObject::connect(dialog, &QDialog::finished, &answered, [taken, &answered](int result) {
        *taken = result == QDialog::Accepted;
        answered.start();
    });
    QObject::connect(dialog, &QObject::destroyed, &answered, [&answered] { answered.start(); });
    QObject::connect(dialog, &QDialog::finished, dialog, &QObject::deleteLater);
    // open() returns at once, unlike exec(), so the wait below is what holds the task. Without an
    // accepted result the answer stays false.
    dialog->open();
    co_await qCoro(&answered, &QTimer::timeout);
    co_return *taken;
}
