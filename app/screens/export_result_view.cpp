/*
 * Builds the page shown after an export: a completion header, the save location, a player with a
 * scrub bar, the Drive button and the action tiles. The constructor puts the same building blocks
 * into one column or, when wide, two, and each block reads the screen's state once as it is built.
 * Button clicks go back to the screen or to its Drive sender. Afterwards the view follows two
 * sources: the player moves the scrub bar and position label, and the sender's changed signal
 * refreshes the Drive button or, once the uploaded state flips, asks for a rebuild.
 */
#include "app/screens/export_result_view.h"

#include <qcoro/qcorotask.h>

#include <QFileInfo>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"
#include "app/models/project_model.h"
#include "app/screens/export_drive_send.h"
#include "app/screens/export_screen.h"
#include "app/services/user_roles.h"
#include "app/services/video_controller.h"
#include "app/widgets/confetti_overlay.h"
#include "app/widgets/frame_view.h"
#include "app/widgets/reporter_watermark.h"

namespace {

// A press on the result's scrub bar puts the handle where it lands and holds it there
// for a drag, as on any video's scrub bar (the platform's default steps by a page).
class ResultScrubStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget, QStyleHintReturn* returned) const override
    {
        // Naming the left button here makes the slider jump to the press and take hold of the
        // handle; every other hint goes to the base style.
        if (hint == SH_Slider_AbsoluteSetButtons)
            return Qt::LeftButton;
        return QProxyStyle::styleHint(hint, option, widget, returned);
    }
};

// The name becomes the object name, which is how rules such as #resultChip in the view's style
// sheet find their label.
QLabel* resultViewLabel(const QString& text, QWidget* parent, int px, bool bold, const char* name)
{
    auto* l = new QLabel(text, parent);
    QFont f = l->font();
    f.setPixelSize(px);
    f.setBold(bold);
    l->setFont(f);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QString resultViewFileName(const QString& path)
{
    // Takes the later of the two kinds of separator, so mixed paths work: in "C:\out/clip.mp4"
    // they stand at 2 and 6, and the text from 7 on is "clip.mp4". With no separator both are -1
    // and the whole text is returned.
    const qsizetype cut = std::max(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    return path.mid(cut + 1);
}

// The picture of the player card, painted from the player's own frames: a plain widget,
// so the name watermark laid over it is drawn on top (a video widget's picture can be a
// window of its own that covers its siblings, and given to the player directly it can
// stall on the first frame). A click toggles play and pause.
class ResultVideoSurface : public FrameView {
public:
    ResultVideoSurface(VideoController* player, QWidget* parent) : FrameView(parent), player_(player)
    {
        // Shows the current picture at once; a paused player might not signal a new frame for a
        // long time. The player must not be null here, which playerCard checks before creating the
        // surface.
        setFrame(player->currentFrame());
        connect(player, &VideoController::frameChanged, this, [this] {
            if (player_)
                setFrame(player_->currentFrame());
        });
    }

protected:
    void mousePressEvent(QMouseEvent* event) override
    {
        if (player_)
            player_->isPlaying() ? player_->pause() : player_->play();
        event->accept();
    }

private:
    // Not owned: the guarded pointer turns null if the player is destroyed first, and clicks then
    // do nothing.
    QPointer<VideoController> player_;
};

} // namespace

ExportResultView::ExportResultView(ExportScreen* screen, VideoController* player, bool videoReady, bool wide, QWidget* parent)
    : QWidget(parent), screen_(screen), player_(player), videoReady_(videoReady), wide_(wide)
{
    setObjectName(wide ? QStringLiteral("exportResultWide") : QStringLiteral("exportResultNarrow"));
    // The app's appearance, but the player card: a black card with light words, as a player is.
    const ThemeColors& c = AppTheme::current().colors;
    // The numbered places are filled in order by a single arg call, and %6 is used twice, for
    // border and text. The id rules are more specific than the plain QLabel rule, so chip and
    // player card labels keep their own colours.
    setStyleSheet(QStringLiteral("QLabel{color:%1;} #resultChip{background:%2;border-radius:12px;padding:4px 10px;color:%3;}"
                                 "#resultLocationCard{background:%4;border:1px solid %5;border-radius:12px;}"
                                 "#resultPlayerCard{background:black;border-radius:14px;} #resultPlayerCard QLabel{color:#e9ebf3;}"
                                 "QPushButton#resultDebug{border:1px solid %6;color:%6;border-radius:10px;padding:10px;background:transparent;}")
                      .arg(c.onSurface.name(), c.secondaryContainer.name(), c.onSecondaryContainer.name(),
                           c.surfaceContainer.name(), c.outlineVariant.name(), c.primary.name()));
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(16, 12, 16, 12);
    root->setSpacing(20);
    if (!wide) {
        auto* col = new QVBoxLayout;
        col->addWidget(header(false));
        col->addWidget(saveStatusRow());
        col->addWidget(playerCard(), 1);
        // driveButton returns null for users who are neither agency nor reporter, so the result
        // must be tested before it goes into a layout.
        if (QWidget* drive = driveButton())
            col->addWidget(drive);
        col->addWidget(actionButtons());
        col->addSpacing(8);
        root->addLayout(col);
    } else {
        // The wide page splits 3 to 2: player and file facts on the left, everything to act on in
        // a scrolling column on the right.
        auto* left = new QVBoxLayout;
        left->addWidget(playerCard(), 1);
        left->addWidget(infoBar());
        root->addLayout(left, 3);
        auto* scroll = new QScrollArea(this);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setStyleSheet(QStringLiteral("QScrollArea{background:transparent;} QScrollArea > QWidget > QWidget{background:transparent;}"));
        auto* right = new QWidget(scroll);
        auto* col = new QVBoxLayout(right);
        // This stretch and its twin at the end centre the column while it is shorter than the
        // scroll area; they shrink to nothing once it has to scroll.
        col->addStretch(1);
        col->addWidget(header(true));
        col->addWidget(saveStatusRow());
        col->addWidget(saveLocationCard());
        if (QWidget* drive = driveButton())
            col->addWidget(drive);
        col->addWidget(actionButtons());
        col->addStretch(1);
        scroll->setWidget(right);
        root->addWidget(scroll, 2);
    }
    // Created last and raised, so it lies above all the content. It is in no layout, which is why
    // resizeEvent has to fit it to the view by hand.
    confetti_ = new ConfettiOverlay(this);
    confetti_->setGeometry(rect());
    confetti_->raise();
}

void ExportResultView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    confetti_->setGeometry(rect());
    confetti_->raise();
}

QWidget* ExportResultView::header(bool large)
{
    const ExportRun::State& s = screen_->runState();
    auto* box = new QWidget(this);
    // The casts give both branches of the conditional a common type, as it cannot mix two
    // different layout pointers.
    auto* layout = large ? static_cast<QBoxLayout*>(new QVBoxLayout(box)) : static_cast<QBoxLayout*>(new QHBoxLayout(box));
    const int badgeSize = large ? 88 : 40;
    auto* badge = resultViewLabel(QStringLiteral("✓"), box, badgeSize / 2, true, "resultBadge");
    badge->setAlignment(Qt::AlignCenter);
    badge->setFixedSize(badgeSize, badgeSize);
    // A radius of half the side turns the square into a circle: 44 for the 88-pixel badge, 20 for
    // the 40-pixel one.
    badge->setStyleSheet(QStringLiteral("background:#2e7d32;color:white;border-radius:%1px;").arg(badgeSize / 2));
    layout->addWidget(badge, 0, Qt::AlignHCenter);
    auto* texts = new QVBoxLayout;
    auto* title = resultViewLabel(QStringLiteral("Export Complete!"), box, large ? 24 : 18, true, "resultTitle");
    if (large)
        title->setAlignment(Qt::AlignCenter);
    texts->addWidget(title);
    // Only the narrow page lists name, size and length here; the wide page shows them in infoBar
    // under the player.
    if (!large) {
        QString info = resultViewFileName(s.outputPath) + QStringLiteral("  ·  ")
            + ExportScreen::formatFileSize(QFileInfo(s.outputPath).size());
        const QString length = screen_->run().totalLengthLabel();
        if (!length.isEmpty())
            info += QStringLiteral("  ·  ") + length;
        auto* line = resultViewLabel(info, box, 12, false, "resultInfo");
        line->setStyleSheet(QStringLiteral("color:%1;").arg(AppTheme::current().colors.onSurfaceVariant.name()));
        texts->addWidget(line);
    }
    // The step names are joined into one line, so "2" and "5" read as "Step 2, 5 came out shorter
    // than expected".
    if (!s.shortSteps.isEmpty()) {
        auto* warning = resultViewLabel(QStringLiteral("⚠  Step %1 came out shorter than expected — check the video before sending.")
                                            .arg(s.shortSteps.join(QStringLiteral(", "))),
                                        box, 12, false, "resultShortWarning");
        warning->setWordWrap(true);
        const ThemeColors& c = AppTheme::current().colors;
        // The amber is adjusted to reach a contrast of 4.5 on the ground behind the text, so the
        // warning stays readable in both light and dark themes.
        warning->setStyleSheet(
            QStringLiteral("color:%1;").arg(AppTheme::readableOn(QColor(0xFF, 0xB7, 0x4D), AppTheme::textGround(c), 4.5).name()));
        texts->addWidget(warning);
    }
    layout->addLayout(texts);
    return box;
}

QWidget* ExportResultView::saveStatusRow()
{
    auto* row = new QWidget(this);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->addStretch(1);
    if (screen_->savedPath())
        h->addWidget(resultViewLabel(QStringLiteral("⤓  Saved"), row, 12, true, "resultChip"));
    const QString location = screen_->saveLocation();
    // The chip shows just the last part of the path, cut to 150 pixels. The empty label serves
    // only to supply the metrics of a 12-pixel font; it belongs to the row and is deleted with it.
    auto* folder = new QPushButton(QStringLiteral("📁  %1  ✎").arg(resultViewLabel(QString(), row, 12, false, "x")->fontMetrics().elidedText(
                                       QFileInfo(location).fileName(), Qt::ElideRight, 150)),
                                   row);
    folder->setObjectName(QStringLiteral("resultFolderChip"));
    const ThemeColors& c = AppTheme::current().colors;
    folder->setStyleSheet(QStringLiteral("background:%1;border-radius:12px;padding:4px 10px;color:%2;border:none;")
                              .arg(c.secondaryContainer.name(), c.onSecondaryContainer.name()));
    connect(folder, &QPushButton::clicked, screen_, &ExportScreen::pickSaveLocation);
    h->addWidget(folder);
    h->addStretch(1);
    return row;
}

QWidget* ExportResultView::saveLocationCard()
{
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("resultLocationCard"));
    // Makes the plain widget paint the background and border that the style sheet sets for its
    // object name.
    card->setAttribute(Qt::WA_StyledBackground);
    auto* h = new QHBoxLayout(card);
    h->addWidget(resultViewLabel(QStringLiteral("📁"), card, 18, false, "resultLocationIcon"));
    auto* text = resultViewLabel(screen_->saveLocation(), card, 12, false, "resultLocation");
    text->setWordWrap(true);
    // Room for two lines plus 4 pixels: with a line spacing of 15 the limit is 34. A longer path
    // is clipped instead of stretching the card.
    text->setMaximumHeight(text->fontMetrics().lineSpacing() * 2 + 4);
    h->addWidget(text, 1);
    auto* change = new QPushButton(QStringLiteral("Change"), card);
    change->setObjectName(QStringLiteral("resultChangeLocation"));
    change->setFlat(true);
    change->setProperty("variant", "text");
    change->setStyleSheet(QStringLiteral("color:%1;border:none;").arg(AppTheme::current().colors.primary.name()));
    connect(change, &QPushButton::clicked, screen_, &ExportScreen::pickSaveLocation);
    h->addWidget(change);
    return card;
}

QWidget* ExportResultView::playerCard()
{
    const ExportRun::State& s = screen_->runState();
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("resultPlayerCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(0, 0, 0, 0);
    // Two cases share this placeholder. No player yet means the preview is still loading; a player
    // that is not ready means there will be no preview. Returning here leaves video_, scrub_ and
    // position_ unset, so no playback signals are connected either.
    if (!player_ || !videoReady_) {
        card->setMinimumHeight(200);
        col->addStretch(1);
        col->addWidget(resultViewLabel(player_ ? QStringLiteral("▶  Preview not available") : QStringLiteral("🎞  Loading preview..."),
                                       card, 14, false, "resultPlaceholder"),
                       0, Qt::AlignHCenter);
        // Offered only when there is an output path to open, and it works without the built-in
        // preview.
        if (!s.outputPath.isEmpty()) {
            auto* open = new QPushButton(QStringLiteral("Open in Player"), card);
            open->setObjectName(QStringLiteral("resultOpenInPlayer"));
            open->setFlat(true);
            open->setProperty("variant", "text");
            open->setStyleSheet(QStringLiteral("color:#7fa2ff;border:none;"));
            connect(open, &QPushButton::clicked, screen_, &ExportScreen::openInPlayer);
            col->addWidget(open, 0, Qt::AlignHCenter);
        }
        col->addStretch(1);
        return card;
    }
    auto* stage = new QWidget(card);
    // Video and watermark share grid cell 0,0. The watermark is created later, so it is stacked
    // above the picture and resizes with it.
    auto* stack = new QGridLayout(stage);
    stack->setContentsMargins(0, 0, 0, 0);
    video_ = new ResultVideoSurface(player_, stage);
    video_->setObjectName(QStringLiteral("resultVideo"));
    stack->addWidget(video_, 0, 0);
    const UserRoles roles = screen_->roles();
    if (roles.isReporter()) {
        // Falls back to the e-mail address when the user has no name, so the watermark still
        // identifies someone.
        const QString who = roles.userName().isEmpty() ? roles.userEmail() : roles.userName();
        stack->addWidget(new ReporterWatermark(QStringLiteral("Brisquel  •  ") + who, stage), 0, 0);
    }
    col->addWidget(stage, 1);
    scrub_ = new QSlider(Qt::Horizontal, card);
    scrub_->setObjectName(QStringLiteral("resultScrub"));
    // The slider counts in milliseconds. The maximum is at least 1, so a duration of 0 still gives
    // a usable range of 0 to 1.
    scrub_->setRange(0, int(std::max<qint64>(1, player_->durationMs())));
    scrub_->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:4px;background:#333;} "
                                         "QSlider::sub-page:horizontal{background:#4CAF50;} "
                                         "QSlider::handle:horizontal{background:#4CAF50;width:10px;margin:-4px 0;border-radius:5px;}"));
    col->addWidget(scrub_);
    auto* strip = new QHBoxLayout;
    strip->setContentsMargins(8, 2, 8, 6);
    position_ = resultViewLabel(ExportRun::formatDuration(player_->positionMs() / 1000.0), card, 11, false, "resultPosition");
    strip->addWidget(position_);
    strip->addStretch(1);
    strip->addWidget(resultViewLabel(ExportRun::formatDuration(player_->durationMs() / 1000.0), card, 11, false, "resultDuration"));
    col->addLayout(strip);
    connect(player_, &VideoController::positionChanged, this, [this](qint64 ms) {
        if (position_)
            position_->setText(ExportRun::formatDuration(ms / 1000.0));
        // While the user holds the handle, playback must not pull it away. With the handle free,
        // setValue emits no sliderMoved, so following the playback does not cause a seek in turn.
        if (scrub_ && !scrub_->isSliderDown())
            scrub_->setValue(int(ms));
    });
    // A click seeks where it lands (the press moves the handle, the release lets it go);
    // a drag seeks as it goes.
    auto* scrubStyle = new ResultScrubStyle;
    // setStyle does not take ownership, so the slider is made the parent and the style is deleted
    // along with it.
    scrubStyle->setParent(scrub_);
    scrub_->setStyle(scrubStyle);
    // The player is the connection's context, so the link ends with the player and the captured
    // pointer is not used after that.
    connect(scrub_, &QSlider::sliderMoved, player_, [p = player_](int ms) { p->seekTo(ms); });
    // A press alone emits no sliderMoved, so without this a plain click would move the handle but
    // not the video. After a drag it seeks to the final position.
    connect(scrub_, &QSlider::sliderReleased, player_, [p = player_, s = scrub_] {
        if (s)
            p->seekTo(s->value());
    });
    return card;
}

QWidget* ExportResultView::infoBar()
{
    const ExportRun::State& s = screen_->runState();
    auto* bar = new QWidget(this);
    auto* h = new QHBoxLayout(bar);
    // The stretch gives the spare width to the file name; size and length keep their natural
    // width.
    h->addWidget(resultViewLabel(QStringLiteral("🎞  ") + resultViewFileName(s.outputPath), bar, 12, false, "resultFileName"), 1);
    h->addWidget(resultViewLabel(ExportScreen::formatFileSize(QFileInfo(s.outputPath).size()), bar, 12, false, "resultFileSize"));
    const QString length = screen_->run().totalLengthLabel();
    if (!length.isEmpty())
        h->addWidget(resultViewLabel(QStringLiteral("🕒  ") + length, bar, 12, false, "resultLength"));
    return bar;
}

QWidget* ExportResultView::tile(const QString& objectName, QColor from, QColor to, const QString& icon,
                                const QString& label, std::function<void()> action)
{
    auto* button = new QPushButton(QStringLiteral("%1\n%2").arg(icon, label), this);
    button->setObjectName(objectName);
    button->setMinimumHeight(64);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton{color:white;font-weight:bold;border:none;border-radius:14px;"
                                         "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);}")
                              .arg(from.name(), to.name()));
    // An empty action gives a disabled tile. The style sheet has no rule for the disabled state,
    // so the half opacity is what shows it.
    if (action)
        connect(button, &QPushButton::clicked, this, std::move(action));
    else {
        button->setEnabled(false);
        auto* fade = new QGraphicsOpacityEffect(button);
        fade->setOpacity(0.5);
        button->setGraphicsEffect(fade);
    }
    return button;
}

QWidget* ExportResultView::driveButton()
{
    const UserRoles roles = screen_->roles();
    if (!roles.isAgency() && !roles.isReporter())
        return nullptr;
    ExportDriveSend* send = screen_->driveSend();
    drive_ = new QPushButton(this);
    drive_->setObjectName(QStringLiteral("resultDrive"));
    drive_->setMinimumHeight(52);
    drive_->setCursor(Qt::PointingHandCursor);
    // The task is not awaited: the coroutine starts at once on the click and carries on from the
    // event loop, reporting back through changed.
    connect(drive_, &QPushButton::clicked, send, [send] { send->uploadToDrive(); });
    // Remembers which uploaded state this view was built for. The handler below compares against
    // it to tell mere progress from a change that needs a new view.
    shownDriveUploaded_ = send->uploaded();
    connect(send, &ExportDriveSend::changed, this, [this, send] {
        // The last tile reads "Done" once the video was sent: that needs the whole view.
        if (send->uploaded() != shownDriveUploaded_) {
            QPointer<ExportScreen> screen(screen_);
            // Waiting for the next turn of the event loop lets the changed signal finish first, so
            // the rebuild does not happen inside this view's own slot. The guarded pointer covers
            // a screen that goes away in between.
            QTimer::singleShot(0, screen, [screen] {
                if (screen)
                    screen->rebuildResult();
            });
            return;
        }
        refreshDriveButton();
    });
    refreshDriveButton();
    return drive_;
}

// Runs at build time and again on each progress step, so it sets everything that depends on the
// state. Busy outranks uploaded for the icon, as it does for the label.
void ExportResultView::refreshDriveButton()
{
    ExportDriveSend* send = screen_->driveSend();
    const bool reporter = screen_->roles().isReporter();
    // Reporters never count as busy here, because their video goes to the queue and the button has
    // no progress to show.
    const bool busy = send->uploading() && !reporter;
    const QString icon = busy ? QStringLiteral("⟳☁") : send->uploaded() ? QStringLiteral("✓") : QStringLiteral("☁＋");
    drive_->setText(icon + QStringLiteral("   ")
                    + ExportDriveSend::buttonLabel(reporter, send->uploading(), send->progress(), send->uploaded()));
    const QString from = send->uploaded() ? QStringLiteral("#2E7D32") : QStringLiteral("#1E88E5");
    const QString to = send->uploaded() ? QStringLiteral("#1B5E20") : QStringLiteral("#1565C0");
    drive_->setStyleSheet(QStringLiteral("QPushButton{color:white;font-weight:bold;font-size:15px;border:none;border-radius:14px;"
                                         "background:qlineargradient(x1:0,y1:0,x2:1,y2:1,stop:0 %1,stop:1 %2);}")
                              .arg(from, to));
    drive_->setEnabled(!busy);
    if (busy) {
        auto* fade = new QGraphicsOpacityEffect(drive_);
        fade->setOpacity(0.5);
        // The widget owns its effect and deletes the old one when a new one is set, so repeated
        // progress updates do not pile up effects. Passing null below removes the fade again.
        drive_->setGraphicsEffect(fade);
    } else {
        drive_->setGraphicsEffect(nullptr);
    }
}

QWidget* ExportResultView::actionButtons()
{
    auto* box = new QWidget(this);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(0, 0, 0, 0);
    auto* row = new QHBoxLayout;
    ExportScreen* screen = screen_;
    // In the live flow this single tile replaces all the others, the debug button included.
    if (screen->liveFrameFlow()) {
        row->addWidget(tile(QStringLiteral("resultUseInLive"), QColor(0xE5, 0x39, 0x35), QColor(0xB7, 0x1C, 0x1C),
                            QStringLiteral("📡"), QStringLiteral("Use in live"), [screen] { screen->useInLive(); }));
        col->addLayout(row);
        return box;
    }
    const UserRoles roles = screen->roles();
    // One permission governs both tiles: users who may not save the video get neither Save As nor
    // the folder.
    if (roles.canSaveGallery()) {
        row->addWidget(tile(QStringLiteral("resultSaveAs"), QColor(0x8E, 0x44, 0xAD), QColor(0x6C, 0x34, 0x83),
                            QStringLiteral("💾"), QStringLiteral("Save As"), [screen] { screen->saveAs(); }));
        // A green deep enough for its white words at 4.5:1 from its light end on.
        row->addWidget(tile(QStringLiteral("resultOpenFolder"), QColor(0x25, 0x85, 0x41), QColor(0x1E, 0x7A, 0x3A),
                            QStringLiteral("📂"), screen->savedPath() ? QStringLiteral("Saved!") : QStringLiteral("Open Folder"),
                            [screen] { screen->openExportFolder(); }));
    }
    // Read once, when the tiles are built. This is why driveButton asks for a full rebuild after a
    // send: refreshing the Drive button alone would leave this tile saying "Send later".
    const bool sendLater = roles.isReporter() && !screen->driveSend()->uploaded();
    row->addWidget(tile(QStringLiteral("resultLastTile"), QColor(0x5A, 0x60, 0x70), QColor(0x3E, 0x43, 0x52),
                        sendLater ? QStringLiteral("⏱") : QStringLiteral("✓"),
                        sendLater ? QStringLiteral("Send later") : QStringLiteral("Done"),
                        [screen] { screen->sendLaterOrDone(); }));
    col->addLayout(row);
    if (screen->debugMode()) {
        auto* debug = new QPushButton(QStringLiteral("🐞  Send Debug Report"), box);
        debug->setObjectName(QStringLiteral("resultDebug"));
        connect(debug, &QPushButton::clicked, screen, [screen] { screen->sendDebugReport(); });
        col->addWidget(debug);
    }
    return box;
}
