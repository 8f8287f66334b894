/*
 * Builds and refreshes two kinds of control rows for the program scene: bars for web pages with
 * media, and scrub bars for video boxes. install() hooks them into the layout and the desk's
 * slots. From then on studioChanged, and for web pages playerBarTicked, drive refreshes that
 * remake rows only when their set changes and otherwise write values in place. The operator's
 * input goes out as unawaited service calls, while drag fields on this object and on VideoBoxes
 * hold the handle's value so that reported positions don't pull against the hand.
 */
#include "app/screens/live_studio/sources/player_bars.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_stream_service.h"
#include "app/utils/app_logger.h"
#include "app/widgets/desk/zq_text.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <exception>

namespace {
namespace player_bars_parts {

// Sliders are whole numbers: seconds and fractions travel in thousandths.
constexpr int kSteps = 1000;
constexpr int kScrubRowHeight = 32;

// Starts a service call without waiting for it. A QCoro task runs as soon as it is called, and
// dropping its handle lets it finish alone, so neither a result nor a failure comes back to the
// caller.
void fire(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

// Needed ahead of std::clamp, which passes NaN straight through, and of std::lround, which has no
// defined result for it.
double finiteOr0(double v)
{
    return std::isfinite(v) ? v : 0.0;
}

QToolButton* mediaButton(const QString& name, int box, int icon, QWidget* parent)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setAutoRaise(true);
    b->setFixedSize(box, box);
    b->setIconSize(QSize(icon, icon));
    return b;
}

// The style's media icon in one colour: the web bars lie on a dark strip.
QIcon tinted(QStyle::StandardPixmap which, int px, std::optional<QColor> color)
{
    const QIcon icon = QApplication::style()->standardIcon(which);
    if (!color)
        return icon;
    QPixmap pm = icon.pixmap(px, px);
    QPainter p(&pm);
    // SourceIn keeps the icon's alpha and replaces its colour, so the fill takes the shape of the
    // glyph instead of covering the whole square.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(pm.rect(), *color);
    p.end();
    return QIcon(pm);
}


// The web bars lie on their own dark strip; the scrub bars on the desk's ground, where the
// track and the handle take the desk's muted ink and text colour to be seen in either look.
QSlider* slider(const QString& name, QWidget* parent, const QString& track = QStringLiteral("rgba(255,255,255,90)"),
                const QString& handle = QStringLiteral("white"))
{
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setObjectName(name);
    // %1 colours the part before the handle, %2 the rest of the track and %3 the handle. The -4px
    // margin lets the handle stand out of the 2 px groove on both sides: 2 + 4 + 4 makes a 10 px
    // circle with radius 5.
    s->setStyleSheet(QStringLiteral("QSlider::groove:horizontal{height:2px;background:%2;}"
                                    "QSlider::sub-page:horizontal{background:%1;}"
                                    "QSlider::handle:horizontal{background:%3;width:10px;margin:-4px 0;border-radius:5px;}"
                                    "QSlider::sub-page:horizontal:disabled{background:rgba(255,255,255,40);}"
                                    "QSlider::handle:horizontal:disabled{background:#6B7078;}")
                         .arg(DeskKit::css(ZqColors::of().accent), track, handle));
    return s;
}

QLabel* timeLabel(const QString& name, int px, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    l->setTextFormat(Qt::PlainText);
    l->setFont(ZqText::font(px, 500));
    l->setStyleSheet(QStringLiteral("color:white;"));
    return l;
}

// Gives null without a program scene, for an index out of range and for an empty slot. The pointer
// leads into the scene's own list, so look it up again on each refresh rather than keep it.
const LiveSource* programBox(const LiveStudioState& s, int win)
{
    const LiveScene* program = s.activeScene();
    if (!program || win < 0 || win >= static_cast<int>(program->windows.size()) || !program->windows[static_cast<std::size_t>(win)])
        return nullptr;
    return &*program->windows[static_cast<std::size_t>(win)];
}

// The scrub bars' column: rows made again only when the set of bars changed, so a
// slider under the operator's hand is never replaced; otherwise values refresh in place.
class ScrubColumn : public QWidget {
public:
    ScrubColumn(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen)
    {
        setObjectName(QStringLiteral("videoScrubBars"));
        // One row per video box of the program scene: the desk leaves the height to the rows.
        setProperty("deskOwnHeight", true);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(0, 0, 0, 0);
        column_->setSpacing(0);
    }
    // `make` may return null for a window that can't have a row yet. `update` then runs over the
    // rows that exist, whether they were just made or kept, and finds its window through the row's
    // "win" property.
    void refresh(std::function<QWidget*(int win, const std::optional<QString>& label, QWidget* parent)> make,
                 std::function<void(int win, QWidget* row)> update)
    {
        const VideoBoxes* videos = VideoBoxes::of(&screen_);
        // Without VideoBoxes the list is empty, so the loop below never reaches the null pointer.
        const std::vector<int> wins = videos ? videos->videoWindowsInScene() : std::vector<int>();
        // The key holds each window with a flag for a known length, then the active scene and the
        // look. Windows 0 and 2, only the first with a length, in scene 1 on a dark desk give
        // "0:1,2:01d". The flag matters because a video gets its row only once its length is
        // known; positions stay out, or every refresh would remake the rows.
        QStringList parts;
        for (int w : wins) {
            const auto d = videos->videoDurMs().find(w);
            parts << QStringLiteral("%1:%2").arg(w).arg(d != videos->videoDurMs().end() && d->second > 0);
        }
        // The look is part of the key: the rows take the desk's colours when they are made.
        const QString key = parts.join(QLatin1Char(',')) + QString::number(screen_.state().scenes().active)
                            + (DeskKit::colors(this).isDark() ? QLatin1Char('d') : QLatin1Char('l'));
        if (key != key_) {
            key_ = key;
            while (QLayoutItem* item = column_->takeAt(0)) {
                if (QWidget* w = item->widget()) {
                    // Taken off the screen at once but deleted later, since a signal from a widget
                    // in this very row may still be running.
                    w->hide();
                    w->setParent(nullptr);
                    w->deleteLater();
                }
                delete item;
            }
            for (std::size_t i = 0; i < wins.size(); ++i) {
                // The badge counts places among the scene's videos, not window indexes: windows 1
                // and 3 are labelled "1" and "2". A video without a length still uses up its
                // number, so the others keep theirs when its row appears. A single video gets no
                // badge.
                const std::optional<QString> label = wins.size() >= 2 ? std::optional<QString>(QString::number(i + 1)) : std::nullopt;
                if (QWidget* row = make(wins[i], label, this))
                    column_->addWidget(row);
            }
        }
        for (int i = 0; i < column_->count(); ++i)
            if (QWidget* row = column_->itemAt(i)->widget())
                update(row->property("win").toInt(), row);
    }

private:
    LiveStudio& screen_;
    QVBoxLayout* column_;
    QString key_;
};

} // namespace player_bars_parts
} // namespace

namespace pbp = player_bars_parts;

// The timer sends a seek in the middle of a drag once the handle has rested for kScrubDebounceMs.
// It reads the dragged window when it fires, so it sends nothing if the drag has been cleared by
// then.
PlayerBars::PlayerBars(LiveStudio* screen) : QObject(screen), screen_(screen), scrubDebounce_(new QTimer(this))
{
    setObjectName(QStringLiteral("livePlayerBars"));
    scrubDebounce_->setSingleShot(true);
    scrubDebounce_->setInterval(kScrubDebounceMs);
    connect(scrubDebounce_, &QTimer::timeout, this, [this] {
        if (const VideoBoxes* v = VideoBoxes::of(screen_); v && v->scrubDragWin)
            seekTo(*v->scrubDragWin, scrubDragValue);
    });
}

PlayerBars* PlayerBars::attach(LiveStudio* screen)
{
    return screen_part::attach<PlayerBars>(screen);
}

PlayerBars* PlayerBars::of(const LiveStudio* screen)
{
    return screen_part::find<PlayerBars>(screen, QStringLiteral("livePlayerBars"));
}

void PlayerBars::install()
{
    // The hooks are stored outside this object and may be called after it is gone, so each one
    // holds a guarded pointer and gives an empty answer then.
    QPointer<PlayerBars> self(this);
    PcLayout& layout = screen_->pcLayout();
    // The layout and count hooks are filled only while empty, so a provider that was there first
    // stays in place.
    if (!layout.playerBarWins)
        layout.playerBarWins = [self] { return self ? self->playerBarWins() : std::vector<int>(); };
    if (!layout.playerBar)
        layout.playerBar = [self](int win, QWidget* parent) { return self ? self->playerBar(win, parent) : nullptr; };
    if (!screen_->hooks().desk.webPlayerBarCount)
        screen_->hooks().desk.webPlayerBarCount = [self] { return self ? static_cast<int>(self->playerBarWins().size()) : 0; };
    // The slot hook is chained instead: this object answers its two slot names and passes any
    // other name to the handler that was set before, which also gets everything once this object
    // is gone.
    auto previous = screen_->hooks().desk.fillSlot;
    screen_->hooks().desk.fillSlot = [previous, self](const QString& slot, QWidget* parent) -> QWidget* {
        if (self && slot == QLatin1String("videoScrubBars"))
            return self->videoScrubBars(parent);
        if (self && slot == QLatin1String("webPlayerBars"))
            return self->webPlayerBars(parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

// ---- Web page bars ----

std::vector<int> PlayerBars::playerBarWins() const
{
    std::vector<int> out;
    const WebPages* pages = WebPages::of(screen_);
    const LiveScene* program = screen_->state().activeScene();
    if (!pages || pages->browserMedia().empty() || !program)
        return out;
    const int boxes = static_cast<int>(program->windows.size());
    // Media entries are keyed by window index and can lie outside the program scene: with three
    // boxes, an entry for window 3 is left out.
    for (const auto& [win, media] : pages->browserMedia())
        if (win >= 0 && win < boxes)
            out.push_back(win);
    return out;
}

QWidget* PlayerBars::playerBar(int win, QWidget* parent)
{
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("webPlayerBar"));
    bar->setProperty("win", win);
    bar->setFixedHeight(kBarHeight);
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("QWidget#webPlayerBar{background:#1A1D23;}"));
    WebPages* pages = WebPages::of(screen_);
    // Without media the bar stays an empty strip of the usual height. It returns before the tick
    // is connected, so fillPlayerBar never looks for children that were not made.
    if (!pages || !pages->browserMedia().count(win))
        return bar;
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 0, 8, 0);
    row->setSpacing(6);
    QToolButton* play = pbp::mediaButton(QStringLiteral("webBarPlay"), 26, 18, bar);
    QSlider* seek = pbp::slider(QStringLiteral("webBarSeek"), bar);
    QLabel* time = pbp::timeLabel(QStringLiteral("webBarTime"), 10, bar);
    time->setFixedWidth(74);
    time->setAlignment(Qt::AlignCenter);
    auto* speaker = new QLabel(bar);
    speaker->setObjectName(QStringLiteral("webBarSpeaker"));
    speaker->setFixedSize(17, 17);
    QSlider* volume = pbp::slider(QStringLiteral("webBarVolume"), bar);
    volume->setFixedWidth(72);
    volume->setRange(0, pbp::kSteps);
    row->addWidget(play);
    row->addWidget(seek, 1);
    row->addWidget(time);
    row->addWidget(speaker);
    row->addWidget(volume);

    QPointer<PlayerBars> self(this);
    QPointer<WebPages> owner(pages);
    connect(play, &QToolButton::clicked, bar, [owner, win] {
        if (!owner || !owner->browserMedia().count(win))
            return;
        // The current paused flag doubles as the wanted play state: a paused page is asked to
        // play. It is read at the click, not when the bar was built.
        pbp::fire(LiveStreamService::browserPlay(win, owner->browserMedia().at(win).paused));
        owner->bumpPlayerBarTick();
    });
    // During a drag only the shown time follows the handle; the page is asked to seek once, on
    // release. Steps are thousandths of a second here, so 12345 means 12.345 s.
    connect(seek, &QSlider::sliderMoved, bar, [self, owner, win](int v) {
        if (!self || !owner)
            return;
        self->webSeekDragWin = win;
        self->webSeekDragValue = double(v) / pbp::kSteps;
        owner->bumpPlayerBarTick();
    });
    connect(seek, &QSlider::sliderReleased, bar, [self, seek, win] {
        if (!self)
            return;
        pbp::fire(LiveStreamService::browserSeek(win, double(seek->value()) / pbp::kSteps));
        self->webSeekDragWin.reset();
    });
    // Unlike the seek, volume is sent on every move so the operator hears it while dragging. Step
    // 350 of 1000 is sent as 0.35.
    connect(volume, &QSlider::sliderMoved, bar, [self, owner, win](int v) {
        if (!self || !owner)
            return;
        self->webVolumeDragWin = win;
        self->webVolumeDragValue = double(v) / pbp::kSteps;
        pbp::fire(LiveStreamService::browserVolume(win, self->webVolumeDragValue));
        owner->bumpPlayerBarTick();
    });
    connect(volume, &QSlider::sliderReleased, bar, [self] {
        if (self)
            self->webVolumeDragWin.reset();
    });
    // The bar is the connection's context, so the raw pointer in the lambda is never used after
    // the bar is destroyed.
    connect(pages, &WebPages::playerBarTicked, bar, [self, win, bar] {
        if (self)
            self->fillPlayerBar(win, bar);
    });
    fillPlayerBar(win, bar);
    return bar;
}

QWidget* PlayerBars::webPlayerBars(QWidget* parent)
{
    auto* column = new QWidget(parent);
    column->setObjectName(QStringLiteral("webPlayerBars"));
    column->setProperty("deskOwnHeight", true);
    auto* rows = new QVBoxLayout(column);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(0);
    QPointer<PlayerBars> self(this);
    // Shared because the lambda is copied into each connection and all copies must agree on what
    // is shown. The outer optional tells "never filled" from "filled with no bars".
    auto shown = std::make_shared<std::optional<std::vector<int>>>();
    const auto refresh = [self, column, rows, shown] {
        if (!self)
            return;
        const std::vector<int> wins = self->playerBarWins();
        // Set before the early return, and zero when no page has media, so the column then takes
        // no room.
        column->setFixedHeight(kBarHeight * static_cast<int>(wins.size()));
        if (*shown == wins)
            return;
        *shown = wins;
        // The press of a bar's own button may be what changed the set.
        while (QLayoutItem* item = rows->takeAt(0)) {
            if (QWidget* bar = item->widget()) {
                bar->hide();
                bar->deleteLater();
            }
            delete item;
        }
        for (int win : wins)
            rows->addWidget(self->playerBar(win, column));
    };
    if (WebPages* pages = WebPages::of(screen_))
        connect(pages, &WebPages::playerBarTicked, column, refresh);
    connect(screen_, &LiveStudio::studioChanged, column, refresh);
    refresh();
    return column;
}

void PlayerBars::fillPlayerBar(int win, QWidget* bar)
{
    const WebPages* pages = WebPages::of(screen_);
    if (!pages || !pages->browserMedia().count(win))
        return;
    const BrowserMedia& m = pages->browserMedia().at(win);
    // An empty drag field never equals a window index, so the reported value shows unless this
    // very window is being dragged.
    const double position = webSeekDragWin == win ? webSeekDragValue : m.positionSec;
    const double volume = std::clamp(pbp::finiteOr0(webVolumeDragWin == win ? webVolumeDragValue : m.volume), 0.0, 1.0);
    // Live media and lengths of half a second or less can't be sought; a NaN length fails the
    // comparison as well.
    const bool seekable = !m.live && m.durationSec > 0.5;
    setPlayIcon(bar->findChild<QToolButton*>(QStringLiteral("webBarPlay")), m.paused, QColor(Qt::white));
    auto* seek = bar->findChild<QSlider*>(QStringLiteral("webBarSeek"));
    // A held handle is left alone, range included, or a report arriving during the drag would pull
    // it away.
    if (!seek->isSliderDown()) {
        const QSignalBlocker quiet(seek);
        // A 90 s video gets the range 0 to 90000, and position 12.5 s puts the handle at 12500.
        // Media that can't be sought rests at 0 of a dummy range.
        seek->setRange(0, seekable ? static_cast<int>(std::lround(m.durationSec * pbp::kSteps)) : pbp::kSteps);
        seek->setValue(seekable ? static_cast<int>(std::lround(std::clamp(pbp::finiteOr0(position), 0.0, m.durationSec) * pbp::kSteps)) : 0);
    }
    seek->setEnabled(seekable);
    bar->findChild<QLabel*>(QStringLiteral("webBarTime"))
        ->setText(m.live ? tr("Live") : clock(position) + QStringLiteral(" / ") + clock(m.durationSec));
    auto* speaker = bar->findChild<QLabel*>(QStringLiteral("webBarSpeaker"));
    // Judged from the shown volume, so dragging to the bottom changes the speaker icon without
    // waiting for the page's report.
    const bool muted = volume <= kMutedBelow;
    speaker->setProperty("muted", muted);
    speaker->setPixmap(pbp::tinted(muted ? QStyle::SP_MediaVolumeMuted : QStyle::SP_MediaVolume, 15, QColor(Qt::white)).pixmap(15, 15));
    auto* vol = bar->findChild<QSlider*>(QStringLiteral("webBarVolume"));
    if (!vol->isSliderDown()) {
        const QSignalBlocker quiet(vol);
        vol->setValue(static_cast<int>(std::lround(volume * pbp::kSteps)));
    }
}

const QIcon& PlayerBars::playIcon(bool paused, int px, std::optional<QColor> color)
{
    // The has_value flag keeps "no colour" apart from a fully transparent black, whose rgba is 0
    // too.
    const auto key = std::make_tuple(paused, px, color.has_value(), color ? color->rgba() : QRgb(0));
    auto found = playIcons_.find(key);
    if (found == playIcons_.end())
        found = playIcons_.emplace(key, pbp::tinted(paused ? QStyle::SP_MediaPlay : QStyle::SP_MediaPause, px, color)).first;
    return found->second;
}

void PlayerBars::setPlayIcon(QToolButton* button, bool paused, std::optional<QColor> color)
{
    const QIcon& icon = playIcon(paused, button->iconSize().width(), color);
    // Works because playIcon() hands out the same cached icon for the same key; a freshly drawn
    // one would have a new cacheKey on each refresh and repaint the button every time.
    if (button->icon().cacheKey() != icon.cacheKey())
        button->setIcon(icon);
    button->setToolTip(paused ? QObject::tr("Play") : QObject::tr("Pause"));
    button->setProperty("paused", paused);
}

QString PlayerBars::clock(double seconds)
{
    const double v = std::isfinite(seconds) && seconds > 0 ? seconds : 0.0;
    // Rounds to the nearest second: 59.6 shows as "1:00" and 3725.4 as "1:02:05". Negative, NaN
    // and infinite input shows as "0:00".
    const long s = std::lround(v);
    const long h = s / 3600;
    const long m = (s % 3600) / 60;
    const long sec = s % 60;
    if (h >= 1)
        return QStringLiteral("%1:%2:%3").arg(h).arg(m, 2, 10, QLatin1Char('0')).arg(sec, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(m).arg(sec, 2, 10, QLatin1Char('0'));
}

// ---- Video scrub bars ----

QWidget* PlayerBars::videoScrubBars(QWidget* parent)
{
    auto* column = new pbp::ScrubColumn(*screen_, parent);
    QPointer<PlayerBars> self(this);
    const auto refresh = [self, column] {
        if (!self)
            return;
        // Both callbacks run inside this call, right after the check above, so they use the
        // guarded pointer without testing it again.
        column->refresh([self](int win, const std::optional<QString>& label, QWidget* p) { return self->videoScrubBar(win, label, p); },
                        [self](int win, QWidget* row) {
                            VideoBoxes* v = VideoBoxes::of(self->screen_);
                            const LiveSource* source = pbp::programBox(self->screen_->state(), win);
                            if (!v || !source)
                                return;
                            const auto d = v->videoDurMs().find(win);
                            const double dur = d == v->videoDurMs().end() ? 0.0 : d->second;
                            const auto p = v->videoPosMs().find(win);
                            const double pos = p == v->videoPosMs().end() ? 0.0 : p->second;
                            // The handle's fraction wins while this window is dragged, so the
                            // elapsed time follows the hand. Otherwise 30000 ms of 120000 gives
                            // 0.25, shown as "0:30" with the slider at 250. An unknown length
                            // gives 0 instead of a division by zero.
                            const double f = std::clamp(v->scrubDragWin == win ? self->scrubDragValue : dur > 0 ? pos / dur : 0.0, 0.0, 1.0);
                            // In the desk's text colour: the style's own icon is dark on either look.
                            self->setPlayIcon(row->findChild<QToolButton*>(QStringLiteral("scrubPlay")), source->paused,
                                              QColor::fromRgba(DeskKit::colors(row).text));
                            row->findChild<QLabel*>(QStringLiteral("scrubElapsed"))->setText(fmtMs(f * dur));
                            row->findChild<QLabel*>(QStringLiteral("scrubLength"))->setText(fmtMs(dur));
                            auto* s = row->findChild<QSlider*>(QStringLiteral("scrubSlider"));
                            if (!s->isSliderDown()) {
                                const QSignalBlocker quiet(s);
                                s->setValue(static_cast<int>(std::lround(f * pbp::kSteps)));
                            }
                        });
    };
    connect(screen_, &LiveStudio::studioChanged, column, refresh);
    refresh();
    return column;
}

QWidget* PlayerBars::videoScrubBar(int win, const std::optional<QString>& label, QWidget* parent)
{
    const LiveStudioState& s = screen_->state();
    const VideoBoxes* videos = VideoBoxes::of(screen_);
    const LiveSource* source = pbp::programBox(s, win);
    // Without VideoBoxes this is a default iterator, which must not be compared with end(); the
    // next test therefore checks `videos` first.
    const auto d = videos ? videos->videoDurMs().find(win) : std::map<int, int>::const_iterator();
    // Null tells ScrubColumn to skip the window for now; the length flag in its key brings the row
    // in when the length arrives.
    if (!source || !videos || d == videos->videoDurMs().end() || d->second <= 0)
        return nullptr;
    const ZqColors& c = DeskKit::colors(parent);
    auto* bar = new QWidget(parent);
    bar->setObjectName(QStringLiteral("videoScrubBar"));
    bar->setProperty("win", win);
    bar->setFixedHeight(pbp::kScrubRowHeight);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 2, 12, 2);
    row->setSpacing(0);
    if (label) {
        auto* badge = new QLabel(*label, bar);
        badge->setObjectName(QStringLiteral("scrubBadge"));
        badge->setFixedSize(16, 16);
        badge->setAlignment(Qt::AlignCenter);
        badge->setFont(ZqText::font(9, 700));
        badge->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:4px;").arg(DeskKit::css(c.accent)));
        row->addWidget(badge);
        row->addSpacing(6);
    }
    QToolButton* play = pbp::mediaButton(QStringLiteral("scrubPlay"), 26, 22, bar);
    // Fixed when the row is made, which holds because the active scene is part of ScrubColumn's
    // key and a switch makes new rows.
    const int sceneIndex = s.scenes().active;
    QPointer<PlayerBars> self(this);
    connect(play, &QToolButton::clicked, bar, [self, win, sceneIndex] {
        if (self)
            self->toggleSourcePause(win, sceneIndex);
    });
    row->addWidget(play);
    row->addSpacing(8);
    QLabel* elapsed = pbp::timeLabel(QStringLiteral("scrubElapsed"), 11, bar);
    elapsed->setStyleSheet(QStringLiteral("color:%1;").arg(DeskKit::css(c.text)));
    row->addWidget(elapsed);
    row->addSpacing(8);
    QSlider* slider = pbp::slider(QStringLiteral("scrubSlider"), bar, DeskKit::css(c.textMuted), DeskKit::css(c.text));
    // Unlike the web seek slider, the steps here are thousandths of the whole length: 250 means a
    // quarter of the video.
    slider->setRange(0, pbp::kSteps);
    connect(slider, &QSlider::sliderMoved, bar, [self, win](int v) {
        if (self)
            self->scrubMoved(win, double(v) / pbp::kSteps);
    });
    connect(slider, &QSlider::sliderReleased, bar, [self, win, slider] {
        if (self)
            self->scrubReleased(win, double(slider->value()) / pbp::kSteps);
    });
    row->addWidget(slider, 1);
    row->addSpacing(8);
    QLabel* length = pbp::timeLabel(QStringLiteral("scrubLength"), 11, bar);
    length->setStyleSheet(QStringLiteral("color:%1;").arg(DeskKit::css(c.text)));
    row->addWidget(length);
    return bar;
}

void PlayerBars::scrubMoved(int win, double value)
{
    VideoBoxes* videos = VideoBoxes::of(screen_);
    if (!videos)
        return;
    // The drag window and value are set before the rebuild, so any refresh it causes already shows
    // the handle's place.
    videos->scrubDragWin = win;
    scrubDragValue = value;
    screen_->pcLayout().rebuild();
    // Starting a running timer begins its wait anew, so a steady drag doesn't flood the engine
    // with seeks.
    scrubDebounce_->start();
}

void PlayerBars::scrubReleased(int win, double value)
{
    // Stopped first, or a pending timeout could send a second seek after the final one.
    scrubDebounce_->stop();
    // Comes before the drag is cleared: seekTo() stores the new position, which the bar falls back
    // to once the drag value no longer counts.
    seekTo(win, value);
    if (VideoBoxes* videos = VideoBoxes::of(screen_))
        videos->scrubDragWin.reset();
    screen_->pcLayout().rebuild();
}

// Rounds down, unlike clock(), and has no hours: 59999 ms is "0:59" and 3725000 ms is "62:05".
QString PlayerBars::fmtMs(double ms)
{
    const double v = std::isfinite(ms) && ms > 0 ? ms : 0.0;
    const long long s = static_cast<long long>(std::floor(v / 1000.0));
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

QTimer* PlayerBars::holdTimer(int win)
{
    // The reference is to the map's own slot, which is null for a window seen for the first time.
    // Each window keeps one timer, and starting it again on a further seek lengthens the hold.
    QTimer*& timer = seekHoldTimers_[win];
    if (!timer) {
        timer = new QTimer(this);
        timer->setSingleShot(true);
        timer->setInterval(kSeekHoldMs);
        connect(timer, &QTimer::timeout, this, [this, win] {
            if (VideoBoxes* videos = VideoBoxes::of(screen_))
                videos->seekHold.remove(win);
            screen_->pcLayout().rebuild();
        });
    }
    return timer;
}

void PlayerBars::seekTo(int win, double fraction)
{
    VideoBoxes* videos = VideoBoxes::of(screen_);
    LiveScene* program = const_cast<LiveScene*>(screen_->state().activeScene());
    LiveSource* source = program && win >= 0 && win < static_cast<int>(program->windows.size()) && program->windows[static_cast<std::size_t>(win)]
                             ? &*program->windows[static_cast<std::size_t>(win)]
                             : nullptr;
    // Seeking leaves the video paused. The pause request goes out only if it was playing, and
    // ahead of the seek; the local flag follows below, after this test has read its old value.
    if (source && !source->paused)
        pbp::fire(LiveStreamService::setWindowPaused(win, true));
    pbp::fire(LiveStreamService::seekWindow(win, fraction));
    holdTimer(win)->start();
    if (source)
        source->paused = true;
    if (videos) {
        const auto d = videos->videoDurMs().find(win);
        const double dur = d == videos->videoDurMs().end() ? 0.0 : d->second;
        // Stores the target at once instead of waiting for a report: 0.25 of 120000 ms gives
        // 30000. An unknown length gives 0.
        videos->videoPosMs()[win] = static_cast<int>(std::clamp(fraction * dur, 0.0, dur));
        // Stays marked until the timer started above runs out and removes it.
        videos->seekHold.insert(win);
    }
    screen_->pcLayout().rebuild();
}

void PlayerBars::toggleSourcePause(int win, int sceneIndex)
{
    LiveStudioState& s = screen_->state();
    auto& list = s.scenes().scenes;
    // The scene index comes from when the row was made, so it is checked against the list as it is
    // now, as is the window.
    if (sceneIndex < 0 || sceneIndex >= static_cast<int>(list.size()))
        return;
    auto& windows = list[static_cast<std::size_t>(sceneIndex)].windows;
    if (win < 0 || win >= static_cast<int>(windows.size()) || !windows[static_cast<std::size_t>(win)])
        return;
    LiveSource& source = *windows[static_cast<std::size_t>(win)];
    source.paused = !source.paused;
    // Copied so that the request at the end doesn't depend on the reference after the rebuild and
    // the save.
    const bool paused = source.paused;
    screen_->pcLayout().rebuild();
    // A scene book that can't be encoded is only logged; the pause still goes out below.
    try {
        screen_->saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
    // The program scene's box is paused in the live engine. Another scene's box is paused in the
    // preview session, and only in studio mode; otherwise just the stored flag changes.
    if (s.isProgramScene(sceneIndex))
        pbp::fire(LiveStreamService::setWindowPaused(win, paused));
    else if (s.desk.studioMode)
        pbp::fire(LivePreviewSession::instance().setWindowPaused(win, paused));
}
