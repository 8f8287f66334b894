/*
 * Shows a looping clip in a dialog that switches from a spinner page to a picture page. open()
 * creates and shows the dialog, then starts the FrameLoopPlayer, whose changed() signal swaps the
 * pages and ties the controller's new frames to repaints of PlayerPicture. The picture widget
 * keeps no frame of its own; it asks the player's controller for the current one at each paint.
 * Closing goes through done(), which releases the player before the dialog finishes.
 */
#include "app/screens/live_studio/frames/frame_player_dialog.h"

#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QStackedLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/screens/live_studio/frames/frame_loop_player.h"
#include "app/services/video_controller.h"
#include "app/widgets/desk/zq_icon.h"
#include "app/widgets/spinner.h"

namespace {
namespace frame_player_parts {

constexpr int kWaitHeight = 180;

// The newest picture of the player, fitted at its own aspect ratio.
class PlayerPicture : public QWidget {
public:
    explicit PlayerPicture(FrameLoopPlayer* player, QWidget* parent = nullptr)
        : QWidget(parent)
        , player_(player)
    {
        setMinimumSize(320, 180);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), Qt::black);
        // Player and controller can each be gone when a paint arrives, as after a release; the
        // widget then stays black.
        VideoController* c = player_ ? player_->controller() : nullptr;
        const QImage frame = c ? c->currentFrame() : QImage();
        if (frame.isNull())
            return;
        // A 1280 × 720 frame in a 640 × 400 widget is drawn at 640 × 360, centred, with black
        // above and below.
        const QSize fitted = frame.size().scaled(size(), Qt::KeepAspectRatio);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.drawImage(QRect(rect().center() - QPoint(fitted.width() / 2, fitted.height() / 2), fitted), frame);
    }

private:
    QPointer<FrameLoopPlayer> player_;
};

} // namespace frame_player_parts
} // namespace

namespace fpp = frame_player_parts;

FramePlayerDialog::FramePlayerDialog(QString path, QString title, QWidget* parent)
    : QDialog(parent)
    , playerPath_(QDir::toNativeSeparators(path))
{
    setObjectName(QStringLiteral("framePlayer"));
    setModal(true);
    setWindowTitle(title);
    setStyleSheet(QStringLiteral("QDialog#framePlayer{background:#000000;}"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 16, 16, 16);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("framePlayerTitle"));
    // Plain text keeps a project name that contains markup from being rendered as rich text.
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color:#ffffff;font-weight:600;font-size:14px;"));
    // Only the label is shortened, to 560 pixels; the window title keeps the full name.
    name->setText(name->fontMetrics().elidedText(title, Qt::ElideRight, 560));
    head->addWidget(name, 1);
    auto* close = new QToolButton;
    close->setObjectName(QStringLiteral("framePlayerClose"));
    close->setIcon(ZqIcon(ZqIcon::Glyph::close).toIcon(18, Qt::white));
    close->setAutoRaise(true);
    close->setToolTip(tr("Close"));
    connect(close, &QToolButton::clicked, this, &QDialog::reject);
    head->addWidget(close);
    column->addLayout(head);

    // The player has to exist before PlayerPicture, which takes its pointer in the constructor.
    player_ = new FrameLoopPlayer(playerPath_, this);
    stack_ = new QStackedLayout;
    auto* wait = new QWidget;
    wait->setFixedHeight(fpp::kWaitHeight);
    auto* waitRow = new QVBoxLayout(wait);
    auto* spin = new Spinner(28, 3);
    spin->setColour(Qt::white);
    waitRow->addWidget(spin, 0, Qt::AlignCenter);
    stack_->addWidget(wait);
    picture_ = new fpp::PlayerPicture(player_);
    stack_->addWidget(picture_);
    column->addLayout(stack_, 1);
    column->addSpacing(8);
    connect(player_, &FrameLoopPlayer::changed, this, [this] {
        VideoController* c = player_->controller();
        // The test on the current page makes the swap happen once, so frameChanged is not
        // connected again by a later changed().
        if (c && c->isReady() && stack_->currentWidget() != picture_) {
            stack_->setCurrentWidget(picture_);
            QWidget* picture = picture_;
            // The picture is the connection's context, so the connection ends with the widget; the
            // local copy avoids capturing the dialog.
            connect(c, &VideoController::frameChanged, picture, [picture] { picture->update(); });
            // A ratio of 0 would divide by zero. At 16:9 a picture 608 pixels wide becomes 342
            // high.
            if (c->aspectRatio() > 0)
                picture_->setFixedHeight(int(picture_->width() / c->aspectRatio()));
        }
        picture_->update();
    });
    resize(640, 420);
}

FramePlayerDialog::~FramePlayerDialog() = default;

bool FramePlayerDialog::videoShown() const { return stack_->currentWidget() == picture_; }

void FramePlayerDialog::start()
{
    // A QCoro task runs as soon as it is called and goes on after its handle is dropped, so the
    // result can be ignored here; success arrives through changed().
    auto starting = player_->start();
    Q_UNUSED(starting);
}

// The close button's reject() ends here as well, so releasing at this point covers each way
// QDialog finishes with a result.
void FramePlayerDialog::done(int result)
{
    // Releasing a player that already failed is fine: release() is safe twice.
    player_->release();
    QDialog::done(result);
}

FramePlayerDialog* FramePlayerDialog::open(QWidget* parent, const QString& path, const QString& title)
{
    auto* dialog = new FramePlayerDialog(path, title, parent ? parent->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    // The class's own static open() hides the base method, hence the qualified call. It returns at
    // once, without a nested event loop.
    dialog->QDialog::open();
    dialog->start();
    // The dialog deletes itself on close, so a caller that keeps this pointer must guard it, for
    // example with a QPointer.
    return dialog;
}
