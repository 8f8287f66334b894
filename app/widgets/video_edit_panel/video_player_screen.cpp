/*
 * Plays one video file on a black page, with a slider, a clock and a play button. The constructor
 * starts with only the spinner showing and then opens the player; ready brings in the picture and
 * controls and starts playback, while failed replaces them with a message. From then on each
 * stateChanged makes syncControls() read the player afresh, so no playback position is kept here.
 * The player is released on each way out, and one exit can pass through several of them, so
 * release() has to bear repeated calls.
 */
#include "app/widgets/video_edit_panel/video_player_screen.h"

#include "app/widgets/navigator.h"
#include "app/services/video_controller.h"
#include "app/widgets/spinner.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// The newest frame of the player, drawn as large as fits at the clip's aspect.
class PlayerPicture : public QWidget {
public:
    PlayerPicture(VideoController* player, QWidget* parent)
        : QWidget(parent)
        , player_(player)
    {
        setMinimumHeight(120);
        // The signal only asks for a repaint, and paintEvent() fetches the frame itself. Several
        // frames arriving before one repaint therefore cost a single drawing, of the newest.
        connect(player, &VideoController::frameChanged, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        const QImage frame = player_->currentFrame();
        if (frame.isNull())
            return;
        // Fits the whole frame and centres it, leaving black bars: 1920 x 1080 in a 960 x 720 area
        // becomes 960 x 540, drawn from y = 90.
        const QSizeF fitted = QSizeF(frame.size()).scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRectF((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                           fitted.height()),
                    frame);
    }

private:
    VideoController* player_;
};

} // namespace

VideoPlayerScreen::VideoPlayerScreen(const QString& path, QWidget* parent)
    : QWidget(parent)
    , player_(videoControllerForPath(path))
{
    setObjectName(QStringLiteral("videoPlayerScreen"));
    // Lets the page itself hold the keyboard focus, which keyPressEvent() needs for Escape and
    // Space.
    setFocusPolicy(Qt::StrongFocus);
    // Without this the black Window colour set below would not be painted for a child page.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 12);
    auto* top = new QHBoxLayout;
    top->setContentsMargins(8, 8, 8, 0);
    auto* back = new QPushButton(QStringLiteral("\u2190"), this);
    back->setFlat(true);
    back->setProperty("variant", "text");
    back->setStyleSheet(QStringLiteral("QPushButton { color: white; font-size: 20px; border: none; padding: 4px 10px; }"));
    connect(back, &QPushButton::clicked, this, &VideoPlayerScreen::leave);
    auto* title = new QLabel(fileNameOf(path), this);
    title->setObjectName(QStringLiteral("playerTitle"));
    title->setStyleSheet(QStringLiteral("color: white; font-size: 17px; font-weight: 600;"));
    top->addWidget(back);
    top->addWidget(title, 1);
    col->addLayout(top);

    auto* middle = new QWidget(this);
    auto* stack = new QVBoxLayout(middle);
    picture_ = new PlayerPicture(player_.get(), middle);
    spinner_ = new Spinner(40, 3, middle);
    spinner_->setColour(Qt::white);
    error_ = new QLabel(middle);
    error_->setObjectName(QStringLiteral("playerError"));
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color: #ef9a9a; font-size: 15px;"));
    stack->addWidget(picture_, 1);
    stack->addWidget(spinner_, 0, Qt::AlignCenter);
    stack->addWidget(error_);
    picture_->hide();
    error_->hide();
    col->addWidget(middle, 1);

    controls_ = new QWidget(this);
    auto* bar = new QVBoxLayout(controls_);
    bar->setContentsMargins(16, 0, 16, 0);
    slider_ = new QSlider(Qt::Horizontal, controls_);
    // The slider counts thousandths of the length, not milliseconds, so its range stays the same
    // for any clip.
    slider_->setRange(0, 1000);
    // sliderMoved comes from dragging only, so the setValue() in syncControls() does not cause a
    // seek. At 250 with a length of 60000 ms the target is 15000 ms. An unknown length gives no
    // seek.
    connect(slider_, &QSlider::sliderMoved, this, [this](int v) {
        const qint64 length = player_->durationMs();
        if (length >= 1)
            player_->seekTo(qint64(double(v) / 1000.0 * double(length)));
    });
    auto* times = new QHBoxLayout;
    position_ = new QLabel(controls_);
    length_ = new QLabel(controls_);
    for (QLabel* l : {position_, length_})
        l->setStyleSheet(QStringLiteral("color: #e0e0e0;"));
    times->addWidget(position_);
    times->addStretch();
    times->addWidget(length_);
    playButton_ = new QPushButton(controls_);
    playButton_->setObjectName(QStringLiteral("playPause"));
    playButton_->setFixedSize(64, 64);
    playButton_->setStyleSheet(QStringLiteral("QPushButton { background: white; color: black; border-radius: 32px;"
                                              " font-size: 26px; }"));
    connect(playButton_, &QPushButton::clicked, this, &VideoPlayerScreen::togglePlay);
    bar->addWidget(slider_);
    bar->addLayout(times);
    bar->addWidget(playButton_, 0, Qt::AlignHCenter);
    controls_->hide();
    col->addWidget(controls_);

    connect(player_.get(), &VideoController::stateChanged, this, &VideoPlayerScreen::syncControls);
    connect(player_.get(), &VideoController::ready, this, &VideoPlayerScreen::onReady);
    // Hides the picture and controls as well, so a failure after onReady() ends in the same view
    // as one while opening.
    connect(player_.get(), &VideoController::failed, this, [this](const QString& text) {
        // The spinner would turn for ever: say why instead.
        spinner_->hide();
        picture_->hide();
        controls_->hide();
        error_->setText(QStringLiteral("This video cannot be played.\n%1").arg(text));
        error_->show();
    });
    // Comes last, when all signals are connected and the widgets their handlers touch exist; an
    // early ready or failed would otherwise be missed.
    player_->open();
}

VideoPlayerScreen* VideoPlayerScreen::open(QWidget* context, const QString& path)
{
    auto* page = new VideoPlayerScreen(path);
    // Without a context or a navigator above it the page becomes a window of its own, which
    // deletes itself on closing.
    if (Navigator* nav = context ? Navigator::of(Navigator::pageOf(context)) : nullptr) {
        nav->push(page);
    } else {
        page->setAttribute(Qt::WA_DeleteOnClose);
        page->resize(960, 720);
        page->show();
    }
    // Done after the page is pushed or shown, so that Escape and Space work without a click first.
    page->setFocus();
    return page;
}

VideoPlayerScreen::~VideoPlayerScreen()
{
    // Covers a page that is deleted without passing through leave() or closeEvent().
    player_->release();
}

QString VideoPlayerScreen::formatClock(qint64 ms)
{
    // Negative times count as 0 and parts of a second are dropped. Minutes do not roll over into
    // hours: 125000 ms gives "2:05" and 3725000 ms gives "62:05".
    const qint64 s = std::max<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QString VideoPlayerScreen::fileNameOf(const QString& path)
{
    // Accepts either separator, whichever comes last. With neither, both searches give -1 and
    // mid(0) returns the whole path.
    const qsizetype cut = std::max(path.lastIndexOf('/'), path.lastIndexOf('\\'));
    return path.mid(cut + 1);
}

QString VideoPlayerScreen::errorText() const
{
    // isVisible() is false while the page itself is not shown, so the player's own error flag is
    // asked too.
    return error_->isVisible() || player_->hasError() ? error_->text() : QString();
}

QString VideoPlayerScreen::positionText() const
{
    return position_->text();
}

QString VideoPlayerScreen::lengthText() const
{
    return length_->text();
}

void VideoPlayerScreen::onReady()
{
    // Set before play(), since syncControls() ignores state changes until it is true.
    ready_ = true;
    spinner_->hide();
    picture_->show();
    controls_->show();
    player_->play();
    // Fills the clock and button at once, without relying on play() to report a change.
    syncControls();
}

void VideoPlayerScreen::syncControls()
{
    if (!ready_ || player_->isReleased())
        return;
    const qint64 length = player_->durationMs();
    const qint64 position = player_->positionMs();
    // While the user drags, the handle is left alone so that playback does not pull it away.
    // Otherwise 15000 of 60000 ms sets it to 250, and an unknown length sets it to 0.
    if (!slider_->isSliderDown())
        slider_->setValue(length >= 1 ? int(std::lround(1000.0 * double(position) / double(length))) : 0);
    position_->setText(formatClock(position));
    length_->setText(formatClock(length));
    playButton_->setText(player_->isPlaying() ? QStringLiteral("\u23F8") : QStringLiteral("\u25B6"));
}

// Leaves the button's symbol alone; syncControls() changes it when the player reports its new
// state.
void VideoPlayerScreen::togglePlay()
{
    if (player_->isPlaying())
        player_->pause();
    else
        player_->play();
}

void VideoPlayerScreen::leave()
{
    // Released before the page is taken away. In a window of its own, close() then leads on to
    // closeEvent().
    player_->release();
    if (Navigator* nav = Navigator::of(this))
        nav->remove(this);
    else
        close();
}

void VideoPlayerScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        leave();
        return;
    }
    if (event->key() == Qt::Key_Space) {
        togglePlay();
        return;
    }
    // Other keys go to the base class, which lets them travel on to the parent.
    QWidget::keyPressEvent(event);
}

// Closing the window by its frame comes straight here without leave(), so the player is released
// here too.
void VideoPlayerScreen::closeEvent(QCloseEvent* event)
{
    player_->release();
    event->accept();
}
