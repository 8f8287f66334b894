/*
 * Plays a video from its address in a stack of three pages: spinner, picture and error text. The
 * first show starts the player; from then on its status, error and frame signals pick the page and
 * decide between playing on, opening the source again and giving up. sawFrame_ separates two kinds
 * of failure: before a frame it ends on the error page, after one it goes to reopen. player_ is
 * null before the start and again after a failure or close, so late calls check it first.
 */
#include "app/widgets/gfx_video_dialog.h"

#include <QDialogButtonBox>
#include <QEvent>
#include <QLabel>
#include <QMediaPlayer>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

#include "app/widgets/spinner.h"

namespace {
constexpr int kGfxVideoWidth = 420;
}

GfxVideoDialog::GfxVideoDialog(const QString& url, const QString& title, QWidget* parent)
    : QDialog(parent), url_(url, QUrl::StrictMode)
{
    setObjectName(QStringLiteral("gfxVideoDialog"));
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    auto* heading = new QLabel(this);
    heading->setObjectName(QStringLiteral("gfxVideoTitle"));
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-size: 15px; font-weight: 600;"));
    heading->setText(heading->fontMetrics().elidedText(title, Qt::ElideRight, kGfxVideoWidth));
    column->addWidget(heading);

    body_ = new QStackedWidget(this);
    body_->setObjectName(QStringLiteral("gfxVideoBody"));
    body_->setStyleSheet(QStringLiteral("#gfxVideoBody { background: black; border-radius: 6px; }"));
    // A 16:9 box, 420 x 236, holds the place until the first frame tells the real shape.
    body_->setFixedSize(kGfxVideoWidth, kGfxVideoWidth * 9 / 16);
    auto* waiting = new QWidget(body_);
    auto* waitingLayout = new QVBoxLayout(waiting);
    waitingLayout->addWidget(new Spinner(28, 3, waiting), 0, Qt::AlignCenter);
    body_->addWidget(waiting);
    video_ = new QVideoWidget(body_);
    video_->setObjectName(QStringLiteral("gfxVideoView"));
    video_->installEventFilter(this);
    body_->addWidget(video_);
    error_ = new QLabel(QStringLiteral("Could not play this file"), body_);
    error_->setObjectName(QStringLiteral("gfxVideoError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setStyleSheet(QStringLiteral("color: #ef5350; font-size: 12px;"));
    body_->addWidget(error_);
    column->addWidget(body_);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* close = buttons->addButton(QStringLiteral("Close"), QDialogButtonBox::RejectRole);
    close->setObjectName(QStringLiteral("gfxVideoClose"));
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    column->addWidget(buttons);
    // Closing with the button ends in finished without a close event, so the player is let go here
    // too; when closeEvent came first, the second call finds player_ null and returns.
    connect(this, &QDialog::finished, this, [this] { releasePlayer(); });
}

GfxVideoDialog::~GfxVideoDialog() = default;

// Read from the page on show instead of a separate state, so the two cannot disagree.
GfxVideoDialog::Face GfxVideoDialog::face() const
{
    if (body_->currentWidget() == video_)
        return Face::playing;
    return body_->currentWidget() == error_ ? Face::failed : Face::loading;
}

void GfxVideoDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // A dialog can be shown more than once, for example after being hidden; only the first show
    // may create a player.
    if (!std::exchange(started_, true))
        start();
}

void GfxVideoDialog::closeEvent(QCloseEvent* event)
{
    releasePlayer();
    QDialog::closeEvent(event);
}

void GfxVideoDialog::start()
{
    // The player fetches whatever it is given: nothing but web addresses reaches it.
    const QString scheme = url_.scheme().toLower();
    if (!url_.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https"))) {
        fail();
        return;
    }
    player_ = new QMediaPlayer(this);
    // No audio output at all: the graphics play muted.
    player_->setVideoOutput(video_);
    // Each pass opens the source afresh: the player's own loop seeks back over the
    // network, which stalls at 0 on this back end (and fails where there are no ranges).
    player_->setLoops(1);
    connect(player_, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferedMedia)
            becomeReady();
        else if (status == QMediaPlayer::EndOfMedia && sawFrame_)
            startOver();
        else if (status == QMediaPlayer::InvalidMedia)
            sawFrame_ ? reopen() : fail();
    });
    connect(player_, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString&) {
        if (error == QMediaPlayer::NoError)
            return;
        sawFrame_ ? reopen() : fail();
    });
    connect(video_->videoSink(), &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
        if (!frame.isValid())
            return;
        // Only the first valid frame sizes the body: 1920 x 1080 gives 420 x 236, an upright 1080
        // x 1920 gives 420 x 746. The lower bound of 1 keeps an extremely wide frame from giving a
        // height of 0.
        if (!sawFrame_ && frame.width() > 0 && frame.height() > 0)
            body_->setFixedSize(kGfxVideoWidth, qMax(1, kGfxVideoWidth * frame.height() / frame.width()));
        sawFrame_ = true;
        // A position above 0 shows that the source really plays again, so a later failure may
        // reopen it once more.
        if (player_ && player_->position() > 0)
            reopenedThisPass_ = false;
        becomeReady();
    });
    player_->setSource(url_);
    player_->play();
}

void GfxVideoDialog::becomeReady()
{
    // A status that arrives after a failure must not cover the error page with an empty picture.
    if (player_ && body_->currentWidget() != error_)
        body_->setCurrentWidget(video_);
}

void GfxVideoDialog::fail()
{
    releasePlayer();
    body_->setCurrentWidget(error_);
}

void GfxVideoDialog::reopen()
{
    if (!player_)
        return;
    // The flag is set by the first failure and cleared by progress or a new pass. A second failure
    // before either ends in fail, which stops a dead address from being reopened endlessly.
    if (std::exchange(reopenedThisPass_, true)) {
        fail();
        return;
    }
    ++reopens_;
    // Setting the address the player already holds changes nothing, so it is emptied first to
    // force a new load.
    player_->setSource(QUrl());
    player_->setSource(url_);
    player_->play();
}

// Runs at the end of a pass that showed a frame, and gives the next pass a reopen of its own.
void GfxVideoDialog::startOver()
{
    reopenedThisPass_ = false;
    ++passes_;
    player_->setSource(QUrl());
    player_->setSource(url_);
    player_->play();
}

void GfxVideoDialog::releasePlayer()
{
    if (!player_)
        return;
    // player_ is cleared and the signals are cut before stop, so nothing that stop emits can lead
    // back into reopen or fail. The player is deleted later because this can run inside one of its
    // own signals.
    QMediaPlayer* player = std::exchange(player_, nullptr);
    player->disconnect(this);
    video_->videoSink()->disconnect(this);
    player->stop();
    player->deleteLater();
}

bool GfxVideoDialog::eventFilter(QObject* watched, QEvent* event)
{
    // The release counts as the click and is consumed here; without a player it takes the normal
    // path.
    if (watched == video_ && event->type() == QEvent::MouseButtonRelease && player_) {
        if (player_->playbackState() == QMediaPlayer::PlayingState)
            player_->pause();
        else
            player_->play();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
