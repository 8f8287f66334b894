#include "app/screens/live_studio/desk/desk_monitors.h"

#include "app/screens/live_studio/base/desk_hooks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <utility>

#include <qcoro/qcorotask.h>

#include "app/config/zq_colors.h"
#include "app/widgets/desk/zq_text.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_view_tools.h"
#include "app/screens/live_studio/desk/desk_aspect_box.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/desk_side_scroll.h"
#include "app/screens/live_studio/desk/desk_slot.h"
#include "app/screens/live_studio/desk/live_studio_desk.h"
#include "app/screens/live_studio/output/transition_panel.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/texts/live_text_renderer.h"
#include "app/services/live/live_preview_session.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/spinner.h"
#include "engine_qt/texture_view.h"

namespace {
namespace desk_monitors_parts {

void fireMonitorTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

QLabel* monitorCaption(const QString& text, std::uint32_t colour, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    // The kit's red and green are fills; as words on the desk's ground they are toned to read.
    const QColor ink = ZqText::inkOn(colour, DeskKit::colors(parent).bg);
    label->setStyleSheet(QStringLiteral("color: %1; font-size: 11px; font-weight: 700;").arg(ink.name()));
    return label;
}

} // namespace desk_monitors_parts
} // namespace

namespace dmp = desk_monitors_parts;

DeskMonitors::Picture DeskMonitors::livePreview(const LiveStudioState& state, int sceneIndex, bool previewEngineTexture,
                                                bool inTransition, bool adTrial)
{
    if (!state.previewOn && !state.onAir)
        return Picture::card;
    // A trial advertisement plays on the preview engine, whichever scene Preview shows.
    if (adTrial)
        return previewEngineTexture ? Picture::previewEngine : Picture::darkBox;
    if (state.isProgramScene(sceneIndex))
        return inTransition ? Picture::previewEngine : Picture::program;
    return previewEngineTexture ? Picture::previewEngine : Picture::darkBox;
}

DeskMonitors::DeskMonitors(LiveStudioDesk& desk, QWidget* parent)
    : QWidget(parent)
    , desk_(desk)
{
    setObjectName(QStringLiteral("deskMonitors"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
}

QString DeskMonitors::currentKey() const
{
    const LiveStudioState& s = desk_.state();
    const bool pvTexture = LivePreviewSession::instance().textureId().has_value();
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9|%10|%11")
        .arg(desk_.screen().switchHeld())
        .arg(s.desk.studioMode)
        .arg(s.desk.monLayout)
        .arg(s.previewOn)
        .arg(s.onAir)
        .arg(s.previewTexture)
        .arg(s.busy || s.restarting || s.starting)
        .arg(static_cast<int>(livePreview(s, s.stageIdx(), pvTexture, false,
                                          desk_.hooks().adTrying && desk_.hooks().adTrying())))
        .arg(s.editLocked())
        .arg(QStringLiteral("%1/%2/%3/%4/%5/%6")
                 .arg(s.desk.showGrid)
                 .arg(s.desk.showSafe)
                 .arg(s.desk.snapOn)
                 .arg(s.desk.pvCue)
                 .arg(s.isProgramScene(s.stageIdx()))
                 .arg(s.stageIdx()))
        .arg(TransitionPanel::takeCaption(s.desk))
        + QStringLiteral("|%1|%2").arg(webPlayerBarCount()).arg(LivePreviewSession::instance().textureId().value_or(-1));
}

void DeskMonitors::refresh(bool force)
{
    desk_.queuePreviewSync();
    const LiveStudioState& st = desk_.state();
    if (viewTools_)
        viewTools_->refresh();
    // The work area's undo history follows the stage scene, asked on every build.
    if (st.desk.studioMode && st.desk.monLayout == QLatin1String("stage"))
        desk_.screen().pcLayout().undoScope();
    // Parts that follow the monitors (texts linked to guests) run once after this turn.
    if (desk_.hooks().monitorsBuilt)
        desk_.hooks().monitorsBuilt();
    const QString key = currentKey();
    if (body_ && key == key_ && !force)
        return;
    key_ = key;
    // The new body is built while the old one still holds the slots: each moves across
    // once, and a move restyles the whole slot under a style sheet.
    QWidget* old = std::exchange(body_, nullptr);
    const LiveStudioState& s = desk_.state();
    body_ = new QWidget(this);
    auto* row = new QHBoxLayout(body_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (!s.desk.studioMode) {
        row->addWidget(withHealth(shaped([this](QWidget* box) { return buildProgram(box); }, body_)), 1);
    } else if (s.desk.monLayout == QLatin1String("stage")) {
        QWidget* rail = desk_.slot(QStringLiteral("pcPresetTools"), tr("Tools"));
        rail->setFixedWidth(80);
        row->addWidget(rail);
        rail->show();
        // The stage column takes its share of the row by its stretch alone, as the Program
        // column does: the shot bar's and the label row's widths would otherwise squeeze
        // the Program monitor to a sliver on a narrow desk.
        auto* stageColumn = new QWidget(body_);
        stageColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* column = new QVBoxLayout(stageColumn);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(4);
        column->addWidget(buildPreviewLabel(stageColumn));
        column->addWidget(buildStage(stageColumn), 1);
        QWidget* shots = desk_.slot(QStringLiteral("pcStudioShotBar"), tr("Shot bar"));
        column->addWidget(shots);
        shots->show();
        row->addWidget(stageColumn, 3);
        // The work area edits what TAKE airs: the Program monitor stays in sight beside it.
        row->addWidget(buildTakeButton(body_), 0, Qt::AlignVCenter);
        row->addWidget(buildProgramColumn(body_, false), 1);
    } else {
        // Both monitors take half the row, whatever their label rows ask for.
        row->addWidget(buildProgramColumn(body_, true), 1);
        row->addWidget(buildTakeButton(body_), 0, Qt::AlignVCenter);
        auto* previewColumn = new QWidget(body_);
        previewColumn->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        auto* preview = new QVBoxLayout(previewColumn);
        preview->setContentsMargins(0, 0, 0, 0);
        preview->setSpacing(4);
        preview->addWidget(buildPreviewLabel(previewColumn));
        const bool pvTexture = LivePreviewSession::instance().textureId().has_value();
        const bool adTrial = desk_.hooks().adTrying && desk_.hooks().adTrying();
        const Picture picture = livePreview(s, s.stageIdx(), pvTexture, false, adTrial);
        auto* stage = new DeskAspectBox([&](QWidget* box) { return previewStage(picture, box); }, pictureAspect(), previewColumn);
        stage->setObjectName(QStringLiteral("deskStage"));
        overlayAids(stage);
        // The ticker frames over a plain stage picture; a canvas stage surface brings its own.
        if (!desk_.hooks().previewSurface) {
            QWidget* frames = desk_.slot(QStringLiteral("pcScrollFrames"), tr("Ticker frames"));
            if (!qobject_cast<DeskSlot*>(frames))
                stage->addOverlay(frames);
        }
        preview->addWidget(stage, 1);
        row->addWidget(previewColumn, 1);
    }
    layout_->addWidget(body_, 1);
    if (s.onAir) {
        QWidget* scrub = desk_.slot(QStringLiteral("videoScrubBars"), tr("Scrub bars"));
        // The bars set their own height (one row each); a placeholder gets one row's.
        if (!scrub->property("deskOwnHeight").toBool())
            scrub->setFixedHeight(32);
        layout_->addWidget(scrub);
        scrub->show();
        scrub_ = scrub;
    } else if (scrub_ && scrub_->parentWidget() == this) {
        desk_.parkKept(scrub_);
    }
    dropBody(old);
    body_->show();
}

void DeskMonitors::dropBody(QWidget* old)
{
    if (!old)
        return;
    // What the new body did not take goes back to the desk. The old body goes at once:
    // only a desk build (a queued call, never an event inside the body) rebuilds it, and
    // taking it out of the desk first would restyle all of it for nothing.
    desk_.park(old);
    delete old;
}

QWidget* DeskMonitors::buildTakeButton(QWidget* parent)
{
    auto* box = new QWidget(parent);
    box->setObjectName(QStringLiteral("deskTakeBox"));
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* takeButton = new ZqButton(tr("TAKE"), box);
    takeButton->setObjectName(QStringLiteral("deskTake"));
    takeButton->setPrimary(true);
    takeButton->setEnabled(takeEnabled());
    connect(takeButton, &QAbstractButton::clicked, this, [this] { take(); });
    column->addWidget(takeButton);
    // The transition TAKE uses, one click from its panel.
    auto* transition = new ZqButton(TransitionPanel::takeCaption(desk_.state().desk), box);
    transition->setObjectName(QStringLiteral("deskTakeTransition"));
    transition->setToolTip(tr("Transition"));
    transition->setSmall(true);
    connect(transition, &QAbstractButton::clicked, this, [this] { desk_.zqOpenTool(StudioInspector::transition); });
    column->addWidget(transition);
    // As wide for every caption, so the monitors beside it keep their place.
    DeskState longest;
    longest.take = QStringLiteral("fade");
    longest.fadeMs = 1250;
    ZqButton widest(TransitionPanel::takeCaption(longest));
    widest.setSmall(true);
    box->setFixedWidth(std::max({widest.sizeHint().width(), transition->sizeHint().width(), takeButton->sizeHint().width()}));
    return box;
}

double DeskMonitors::pictureAspect() const
{
    const LiveStudioState& s = desk_.state();
    return s.portrait() ? 0.5625 : 16.0 / 9.0;
}

QWidget* DeskMonitors::shaped(const std::function<QWidget*(QWidget*)>& build, QWidget* parent)
{
    return new DeskAspectBox(build, pictureAspect(), parent);
}

QWidget* DeskMonitors::buildStage(QWidget* parent)
{
    const LiveStudioState& s = desk_.state();
    // The work area draws the Preview scene; an empty list has none to draw.
    const int index = s.scenes().scenes.empty() ? -1 : s.stageIdx();
    auto* box = new DeskAspectBox([&](QWidget* home) {
        QWidget* work = desk_.slot(QStringLiteral("pcWorkArea"), tr("Work area"), home);
        work->setProperty("stageIndex", index);
        work->setProperty("stageAspect", pictureAspect());
        return work;
    }, pictureAspect(), parent);
    box->setObjectName(QStringLiteral("deskStage"));
    overlayAids(box);
    return box;
}

void DeskMonitors::overlayAids(DeskAspectBox* stage)
{
    // The aids painter lies over the stage and lets every pointer event through to it.
    QWidget* aids = desk_.slot(QStringLiteral("pcPreviewAids"), tr("Canvas aids"), stage);
    aids->setAttribute(Qt::WA_TransparentForMouseEvents);
    aids->setAttribute(Qt::WA_NoSystemBackground);
    stage->addOverlay(aids);
    // Its placeholder would hide the stage: only a filled painter shows.
    aids->setVisible(!qobject_cast<DeskSlot*>(aids));
}

QWidget* DeskMonitors::previewStage(Picture picture, QWidget* parent)
{
    DeskHooks& h = desk_.hooks();
    if (h.previewSurface && picture != Picture::card) {
        const double aspect = pictureAspect();
        const int w = desk_.state().outW();
        DeskHooks::StageBuild build{w, static_cast<int>(std::lround(w / aspect)), true};
        if (QWidget* surface = h.previewSurface(build, parent))
            return surface;
    }
    return buildPicture(picture, parent);
}

QSize DeskMonitors::previewMonitorPixels() const
{
    // A monitor smaller than this is one not laid out yet.
    constexpr int kLaidOut = 32;
    QSize largest;
    for (const DeskAspectBox* stage : findChildren<DeskAspectBox*>(QStringLiteral("deskStage"))) {
        const QWidget* picture = stage->content();
        if (!picture || !stage->isVisible() || picture->width() < kLaidOut || picture->height() < kLaidOut)
            continue;
        const qreal ratio = picture->devicePixelRatioF();
        const QSize pixels(qRound(picture->width() * ratio), qRound(picture->height() * ratio));
        if (pixels.width() * pixels.height() > largest.width() * largest.height())
            largest = pixels;
    }
    return largest;
}

bool DeskMonitors::stageOff(const QString& layerKey) const
{
    const LiveStudioState& s = desk_.state();
    const LiveScene* stage = s.desk.studioMode ? s.stageScene() : nullptr;
    return stage && stage->presetOff.contains(layerKey);
}

QWidget* DeskMonitors::buildProgramColumn(QWidget* parent, bool besideAids)
{
    auto* column = new QWidget(parent);
    column->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* program = new QVBoxLayout(column);
    program->setContentsMargins(0, 0, 0, 0);
    program->setSpacing(4);
    program->addWidget(dmp::monitorCaption(tr("PROGRAM"), desk_.colors().red, column));
    if (besideAids) {
        // Level with the Preview picture, which has the aids row above it.
        auto* spacer = new QWidget(column);
        spacer->setFixedHeight(kAidsRowHeight);
        program->addWidget(spacer);
    }
    program->addWidget(withHealth(shaped([this](QWidget* box) { return buildProgram(box); }, column)), 1);
    return column;
}

int DeskMonitors::webPlayerBarCount() const
{
    const DeskHooks& h = desk_.hooks();
    return h.webPlayerBarCount ? std::max(0, h.webPlayerBarCount()) : 0;
}

QWidget* DeskMonitors::withHealth(QWidget* picture)
{
    auto* box = qobject_cast<DeskAspectBox*>(picture);
    const bool onAir = desk_.state().onAir;
    const int bars = webPlayerBarCount();
    if (!box || (!onAir && bars == 0))
        return picture;
    if (bars == 0) {
        // On air the health line lies in a strip right under the program picture.
        QWidget* health = desk_.slot(QStringLiteral("liveHealthLine"), tr("Health"));
        box->setUnder(health, kHealthStripH);
        return box;
    }
    // Right under the program picture: on air the health line, then a player bar for each
    // web page that plays media, as wide as the picture.
    auto* strip = new QWidget(box);
    strip->setObjectName(QStringLiteral("deskUnderPicture"));
    auto* column = new QVBoxLayout(strip);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    int height = 0;
    if (onAir) {
        QWidget* health = desk_.slot(QStringLiteral("liveHealthLine"), tr("Health"));
        health->setFixedHeight(kHealthStripH);
        column->addWidget(health);
        health->show();
        height += kHealthStripH;
    }
    QWidget* web = desk_.slot(QStringLiteral("webPlayerBars"), tr("Player bars"));
    if (!web->property("deskOwnHeight").toBool())
        web->setFixedHeight(bars * kWebPlayerBarH);
    column->addWidget(web);
    web->show();
    height += bars * kWebPlayerBarH;
    box->setUnder(strip, height);
    return box;
}

QWidget* DeskMonitors::buildProgram(QWidget* parent)
{
    const LiveStudioState& s = desk_.state();
    if (s.previewTexture >= 0 && desk_.hooks().programSurface) {
        if (QWidget* surface = desk_.hooks().programSurface(parent))
            return surface;
    }
    if (s.previewTexture >= 0)
        return buildPicture(Picture::program, parent);
    return buildCard(parent);
}

QWidget* DeskMonitors::buildPicture(Picture picture, QWidget* parent)
{
    const LiveStudioState& s = desk_.state();
    if (picture == Picture::card)
        return buildCard(parent);
    std::int64_t texture = -1;
    if (picture == Picture::program)
        texture = s.previewTexture;
    else if (picture == Picture::previewEngine)
        texture = LivePreviewSession::instance().textureId().value_or(-1);
    if (texture < 0) {
        auto* dark = new QWidget(parent);
        dark->setObjectName(QStringLiteral("deskMonitorDark"));
        dark->setAttribute(Qt::WA_StyledBackground);
        dark->setStyleSheet(QStringLiteral("background: #101010; border-radius: 6px;"));
        return dark;
    }
    auto* view = new engine_qt::TextureView(parent);
    view->setObjectName(picture == Picture::program ? QStringLiteral("deskProgramPicture")
                                                    : QStringLiteral("deskPreviewPicture"));
    view->setTextureId(texture);
    return view;
}

QWidget* DeskMonitors::buildCard(QWidget* parent)
{
    const LiveStudioState& s = desk_.state();
    auto* card = new QWidget(parent);
    card->setObjectName(QStringLiteral("deskMonitorCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    card->setStyleSheet(QStringLiteral("#deskMonitorCard { background: #151515; border-radius: 6px; }"));
    auto* column = new QVBoxLayout(card);
    column->addStretch(1);
    if (s.busy || s.restarting) {
        auto* spin = new Spinner(28, 3, card);
        spin->setObjectName(QStringLiteral("deskMonitorSpinner"));
        column->addWidget(spin, 0, Qt::AlignHCenter);
    } else {
        column->addWidget(DeskKit::iconBtn(ZqIcon::Glyph::camera, tr("Camera"), {}, card, 40, 28), 0, Qt::AlignHCenter);
        auto* start = new ZqButton(tr("Start preview"), card);
        start->setObjectName(QStringLiteral("deskStartPreview"));
        start->setIcon(ZqIcon::Glyph::play);
        start->setPrimary(true);
        start->setEnabled(!s.onAir);
        connect(start, &QAbstractButton::clicked, this, [this] {
            auto starting = desk_.screen().addCamera();
            Q_UNUSED(starting);
        });
        column->addWidget(start, 0, Qt::AlignHCenter);
        auto* caption = new QLabel(tr("Camera and mic are off"), card);
        caption->setStyleSheet(QStringLiteral("color: #b0b0b0; font-size: 12px;"));
        column->addWidget(caption, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
    return card;
}

QWidget* DeskMonitors::buildPreviewLabel(QWidget* parent)
{
    LiveStudioState& s = desk_.state();
    auto* label = new QWidget(parent);
    label->setObjectName(QStringLiteral("deskPreviewLabel"));
    auto* rows = new QVBoxLayout(label);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(4);
    rows->addLayout(row);
    row->addWidget(dmp::monitorCaption(tr("PREVIEW"), desk_.colors().green, label));
    // A book without scenes has nothing in program to tag.
    if (s.stageScene() && s.isProgramScene(s.stageIdx()))
        row->addWidget(buildProgramTag(label));
    if (s.editLocked()) {
        auto* lock = new ZqTag(tr("On air · locked"), ZqTone::amber, label);
        lock->setIcon(ZqIcon::Glyph::lock);
        lock->setObjectName(QStringLiteral("deskLockChip"));
        lock->setToolTip(tr("Pick another scene in Preview to edit it."));
        row->addWidget(lock);
    }
    row->addStretch(1);
    // The work area's view tools (zoom, fit, hand, lock) ride on its label row.
    if (s.desk.monLayout == QLatin1String("stage")) {
        viewTools_ = new PcViewTools(desk_.screen().pcLayout(), label);
        row->addWidget(viewTools_);
    }
    // A narrow monitor scrolls its toggles sideways rather than squeezing their labels.
    auto* strip = new DeskSideScroll(kAidsRowHeight, label);
    strip->setObjectName(QStringLiteral("deskAidsStrip"));
    auto* aids = new QWidget(strip);
    aids->setObjectName(QStringLiteral("deskAidsRow"));
    auto* aidsRow = new QHBoxLayout(aids);
    aidsRow->setContentsMargins(0, 0, 0, 0);
    aidsRow->setSpacing(4);
    strip->setWidget(aids);
    rows->addWidget(strip);
    auto toggle = [&](const QString& name, const QString& text, bool on, std::function<void()> flip) {
        QAbstractButton* chip = DeskKit::zqChip(text, [this, flip] {
            flip();
            desk_.saveStudioPrefs();
            desk_.requestBuild();
        }, on, aids);
        chip->setObjectName(name);
        chip->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        aidsRow->addWidget(chip);
    };
    // Through the canvas: its rebuild repaints the aids over the stage at once.
    PcLayout& canvas = desk_.screen().pcLayout();
    toggle(QStringLiteral("deskAidGrid"), tr("Grid"), s.desk.showGrid, [&canvas] { canvas.setShowGrid(!canvas.state().desk.showGrid); });
    toggle(QStringLiteral("deskAidSafe"), tr("Safe area"), s.desk.showSafe, [&canvas] { canvas.setShowSafe(!canvas.state().desk.showSafe); });
    toggle(QStringLiteral("deskAidSnap"), tr("Snap"), s.desk.snapOn, [&canvas] { canvas.setSnapOn(!canvas.state().desk.snapOn); });
    toggle(QStringLiteral("deskAidCue"), s.desk.pvCue ? tr("Videos cued (first frame)") : tr("Videos playing"), s.desk.pvCue, [this] {
        DeskState& d = desk_.state().desk;
        d.pvCue = !d.pvCue;
        d.pvSyncKey.clear();
    });
    // The two monitor layouts: Preview beside Program, or the zoomable work area.
    toggle(QStringLiteral("deskAidWorkArea"), tr("Work area"), s.desk.monLayout == QLatin1String("stage"), [this] {
        DeskState& d = desk_.state().desk;
        d.monLayout = d.monLayout == QLatin1String("stage") ? QStringLiteral("side") : QStringLiteral("stage");
    });
    aidsRow->addStretch(1);
    return label;
}

QWidget* DeskMonitors::buildProgramTag(QWidget* parent)
{
    auto* tag = new ZqTag(tr("● IN PROGRAM"), ZqTone::redSoft, parent);
    tag->setObjectName(QStringLiteral("deskProgramTag"));
    // The dot blinks; the text keeps its place.
    auto* blink = new QTimer(tag);
    blink->setInterval(kBlinkMs);
    connect(blink, &QTimer::timeout, tag, [tag] {
        const bool lit = tag->text().startsWith(QChar(0x25CF));
        tag->setText(lit ? tr("○ IN PROGRAM") : tr("● IN PROGRAM"));
    });
    blink->start();
    return tag;
}

bool DeskMonitors::takeEnabled() const
{
    const LiveStudioState& s = desk_.state();
    return s.desk.studioMode && s.stageScene() && !s.isProgramScene(s.stageIdx()) && !desk_.screen().switchHeld();
}

void DeskMonitors::take()
{
    if (!takeEnabled())
        return;
    // No second TAKE while this one waits for the scene's texts.
    desk_.screen().holdSwitch();
    dmp::fireMonitorTask(takeWhole(desk_.state().stageScene()->id));
}

QCoro::Task<void> DeskMonitors::takeWhole(QString sceneId)
{
    QPointer<DeskMonitors> self(this);
    // A scene that was never on air may still be drawing its texts: it goes once they are
    // drawn, so Program gets it once and whole.
    if (LiveTextRenderer* texts = LiveTextRenderer::of(&desk_.screen())) {
        auto ready = texts->textsReadyFor(sceneId);
        co_await ready;
    }
    if (!self)
        co_return;
    LiveStudioState& s = desk_.state();
    const LiveScene* stage = s.stageScene();
    if (!s.desk.studioMode || !stage || stage->id != sceneId || s.isProgramScene(s.stageIdx()))
        co_return;
    const int former = s.scenes().active;
    const int next = s.stageIdx();
    // "cover" asks for no transition of the desk's own: the new scene's cover runs.
    if (s.desk.take == QLatin1String("cover"))
        s.pendingTransition.reset();
    else
        s.pendingTransition = s.desk.take;
    s.scenes().active = next;
    s.editIdx = s.desk.takeSwap && former >= 0 ? former : next;
    // The second a switch settles counts from the switch: the wait for the scene's texts
    // above may have used up most of the hold the click started.
    desk_.screen().holdSwitch();
    // TAKE comes back once the hold is over.
    QTimer::singleShot(LiveStudio::kSwitchHoldMs + 50, this, [this] { desk_.requestBuild(); });
    desk_.screen().saveScenes();
    auto pushing = desk_.screen().pushActiveScene(true);
    // Everything that follows the program scene (the player bars under the monitors among
    // them) hears of the new one, not only the desk's own build.
    emit desk_.screen().studioChanged();
    co_await pushing;
}
