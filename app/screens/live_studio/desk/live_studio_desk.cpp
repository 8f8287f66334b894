#include "app/screens/live_studio/desk/live_studio_desk.h"

#include "app/screens/live_studio/desk/desk_palette_keeper.h"

#include "app/screens/live_studio/output/live_status_poll.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <utility>

#include "app/config/zq_colors.h"
#include "app/models/live/live_ids.h"
#include "app/screens/live_studio/desk/desk_controls.h"
#include "app/screens/live_studio/desk/desk_docks.h"
#include "app/screens/live_studio/desk/desk_file_menu.h"
#include "app/screens/live_studio/base/desk_hooks.h"
#include "app/screens/live_studio/desk/desk_keys.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/desk/desk_monitors.h"
#include "app/screens/live_studio/desk/desk_more_sheet.h"
#include "app/screens/live_studio/desk/desk_side_panel.h"
#include "app/screens/live_studio/desk/desk_slot.h"
#include "app/screens/live_studio/base/desk_tab_strip.h"
#include "app/screens/live_studio/base/inspector_router.h"
#include "app/screens/live_studio/desk/scene_thumbs.h"
#include "app/screens/live_studio/desk/studio_preview.h"
#include "app/screens/live_studio/desk/studio_prefs.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/services/app_error_hooks.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/settings_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/tolerant_clamp.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/live_convert_chip.h"
#include "app/widgets/navigator.h"
#include "app/widgets/themed_style.h"

namespace {
namespace live_studio_desk_parts {

constexpr int kDeskDockDefaultH = 260;
constexpr int kDeskToolRailW = 80;
constexpr int kDeskTextSettingsW = 240;
constexpr double kDeskZoomMin = 0.1;
constexpr double kDeskZoomMax = 8.0;

void fireDeskTask(QCoro::Task<void>&& task)
{
    auto started = std::move(task);
    Q_UNUSED(started);
}

void runDeskStep(const DeskHooks::Step& step)
{
    if (step)
        step();
}

QVBoxLayout* columnOf(QWidget* w, int margin = 0, int spacing = 0)
{
    auto* layout = new QVBoxLayout(w);
    layout->setContentsMargins(margin, margin, margin, margin);
    layout->setSpacing(spacing);
    return layout;
}

void placeIn(QBoxLayout* layout, QWidget* w, int stretch = 0)
{
    layout->addWidget(w, stretch);
    w->show();
}

// The first page's children in the order a page built at once has them (its bars first):
// the panels made in it before its bars go up to their places.
void stackAsBuilt(std::initializer_list<QWidget*> inOrder)
{
    for (QWidget* w : inOrder)
        if (w)
            w->raise();
}

// A pill of the top bar: the kit's chip, or filled in `fill` with white text.
QAbstractButton* topPill(const QString& name, const QString& label, std::optional<std::uint32_t> fill,
                         std::function<void()> action, QWidget* parent)
{
    QAbstractButton* pill = DeskKit::chip(label, false, std::move(action), parent);
    pill->setObjectName(name);
    if (fill)
        pill->setStyleSheet(pill->styleSheet() + QStringLiteral(" QPushButton { background: %1; border-color: %1; color: white; }")
                                                     .arg(ZqText::fillUnderWhite(*fill).name()));
    return pill;
}

} // namespace live_studio_desk_parts
} // namespace

namespace ldp = live_studio_desk_parts;

LiveStudioDesk::LiveStudioDesk(LiveStudio& screen, QWidget* parent)
    : QWidget(parent)
    , screen_(screen)
{
    setObjectName(QStringLiteral("liveStudioDesk"));
    setAttribute(Qt::WA_StyledBackground);
    // The app's theme changes leave the desk alone: its colours are the live appearance's.
    setProperty(ThemedStyle::kOwnLook, true);
    applyOwnLook();
    root_ = ldp::columnOf(this);
    parking_ = new QWidget(this);
    parking_->setObjectName(QStringLiteral("deskParking"));
    parking_->hide();
    buildKeptPanels();
    fileMenu_ = new DeskFileMenu(*this, this);
    keys_ = new DeskKeys(*this);
    preview_ = new StudioPreview(*this);
    thumbs_ = new SceneThumbs(*this);
    installPreviewHooks();
    connect(&screen_, &LiveStudio::studioChanged, this, &LiveStudioDesk::requestBuild);
    ldp::fireDeskTask(loadStudioPrefs());
    requestBuild();
}

LiveStudioDesk::~LiveStudioDesk()
{
    *alive_ = false;
    if (stopWatchingCalls_)
        stopWatchingCalls_();
}

void LiveStudioDesk::applyOwnLook()
{
    setStyleSheet(QStringLiteral("#liveStudioDesk { background: %1; }").arg(DeskKit::css(colors().bg)));
    // After the sheet: styling a widget fixes the palette it has at that moment.
    delete keeper_;
    keeper_ = new DeskPaletteKeeper(this);
}

void LiveStudioDesk::buildKeptPanels()
{
    // The panels are made where the first landscape page shows them (moving a built panel
    // restyles it whole, and a first page has nothing to keep): in that page and its bottom
    // holder, made now and filled by the first build. A first page of another layout
    // takes what it shows and parks the rest, as a rebuild does with an old page.
    firstPage_ = new QWidget(this);
    firstPage_->setObjectName(QStringLiteral("deskLandscape"));
    firstPage_->hide();
    firstBottom_ = new QWidget(firstPage_);
    firstBottom_->setObjectName(QStringLiteral("deskBottom"));
    side_ = new DeskSidePanel(*this, firstPage_);
    docks_ = new DeskDocks(*this, firstBottom_);
    monitors_ = new DeskMonitors(*this, firstPage_);
}

void LiveStudioDesk::dropKeptPanels()
{
    auto drop = [](QWidget* w) {
        if (!w)
            return;
        // Out of sight and out of the desk now; gone once the event that led here ends.
        w->hide();
        w->setParent(nullptr);
        w->deleteLater();
    };
    if (page_) {
        park(page_);
        drop(page_);
        page_ = nullptr;
    }
    pageKey_.clear();
    shapeKey_.clear();
    drop(side_);
    drop(docks_);
    drop(monitors_);
    for (const QPointer<QWidget>& w : std::as_const(slots_))
        drop(w.data());
    slots_.clear();
    drop(firstPage_.data());
    firstPage_ = nullptr;
    firstBottom_ = nullptr;
}

void LiveStudioDesk::restyle()
{
    ++restyles_;
    dropKeptPanels();
    applyOwnLook();
    buildKeptPanels();
    buildNow();
    keeper_->keepAll();
    update();
}

void LiveStudioDesk::installPreviewHooks()
{
    StudioHooks& h = screen_.hooks();
    // A sync the canvas asks for is this desk's, unless a test put its own in place.
    if (!h.syncStudioPreview)
        h.syncStudioPreview = [this] { preview_->syncNow(); };
    if (!h.thumbSchedule)
        h.thumbSchedule = [this] { thumbs_->schedule(); };
    // One listener for the desk's life: the calls change the texts linked to a guest.
    if (h.desk.watchCalls)
        stopWatchingCalls_ = h.desk.watchCalls([this] { ldp::runDeskStep(hooks().syncLinkedTexts); });
}

void LiveStudioDesk::queuePreviewSync()
{
    afterFrame([this] {
        ldp::runDeskStep(hooks().syncLinkedTexts);
        preview_->afterBuild();
    });
}

LiveStudioState& LiveStudioDesk::state()
{
    return screen_.state();
}

const LiveStudioState& LiveStudioDesk::state() const
{
    return screen_.state();
}

DeskHooks& LiveStudioDesk::hooks()
{
    return screen_.hooks().desk;
}

const ZqColors& LiveStudioDesk::colors() const
{
    return DeskKit::colors(this);
}

// ---- Builds ----

void LiveStudioDesk::requestBuild()
{
    if (buildPending_)
        return;
    buildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (buildPending_)
            buildNow();
    });
}

void LiveStudioDesk::afterFrame(std::function<void()> step)
{
    frameSteps_.push_back(std::move(step));
    if (framePending_)
        return;
    framePending_ = true;
    QTimer::singleShot(0, this, [this] {
        framePending_ = false;
        std::vector<std::function<void()>> steps;
        steps.swap(frameSteps_);
        for (const auto& step : steps)
            step();
    });
}

void LiveStudioDesk::buildNow()
{
    buildPending_ = false;
    LiveStudioState& s = state();
    ldp::runDeskStep(hooks().reconcilePhotoFraming);
    // Studio mode is on from the first build; the stored preferences then have the last word.
    if (builds_ == 0) {
        s.desk.studioMode = true;
        if (prefsLoaded_)
            applyStoredPrefs();
    }
    ++builds_;
    const QString selection = selectionKey();
    if (!lastSelection_.isNull() && selection != lastSelection_)
        s.desk.sideTab = QStringLiteral("props");
    lastSelection_ = selection;

    if (s.textPortrait && s.inspector == StudioInspector::text)
        layout_ = Layout::textFull;
    else if (s.fullScreen)
        layout_ = Layout::fullscreenPreview;
    else if (width() > 0 && height() >= width())
        layout_ = Layout::portrait;
    else
        layout_ = Layout::landscape;

    // What only the landscape page's bars show builds those bars alone again: layout mode
    // in and out the top bar; the air, the show's name and the head buttons the head bar.
    // The page and the panels it holds stay where they are.
    const QString key = pageKey();
    const QString shape = shapeKey();
    const bool editsMoved = page_ && s.editBoxes != pageEditBoxes_;
    const bool barsKept = page_ && shape == shapeKey_ && layout_ == Layout::landscape && topBar_ && headBar_;
    const bool headMoved = page_ && (barKey() != barKey_ || (editsMoved && headKey() != headKey_));
    const bool rebuilt = !page_ || shape != shapeKey_ || ((editsMoved || headMoved) && !barsKept);
    // The monitors are built again with any change of what the page is made of.
    const bool reshaped = rebuilt || editsMoved || key != pageKey_;
    pageKey_ = key;
    if (rebuilt) {
        rebuildPage(shape);
    } else {
        if (editsMoved)
            swapTopBar();
        if (headMoved)
            swapHeadBar();
    }
    side_->refresh();
    docks_->refresh();
    // The monitors share the tool rail with the portrait layout: they build only where they show.
    if (layout_ == Layout::landscape)
        monitors_->refresh(reshaped);
    fileMenu_->refresh();
    ldp::runDeskStep(hooks().built);
}

void LiveStudioDesk::rebuildPage(const QString& shape)
{
    shapeKey_ = shape;
    pageEditBoxes_ = state().editBoxes;
    headKey_ = headKey();
    barKey_ = barKey();
    topBar_ = nullptr;
    headBar_ = nullptr;
    // The new page is built while the old one still holds the kept widgets: each moves
    // across once, instead of out to the parking and back, and a move restyles the whole
    // panel. What the new page does not take is parked with the old one.
    QWidget* old = std::exchange(page_, buildPage());
    // A first page of another layout leaves the one the panels were made in.
    if (firstPage_ && firstPage_ != page_)
        old = firstPage_;
    firstPage_ = nullptr;
    firstBottom_ = nullptr;
    if (old) {
        park(old);
        old->hide();
        old->setParent(nullptr);
        old->deleteLater();
    }
    root_->addWidget(page_, 1);
    page_->show();
}

QWidget* LiveStudioDesk::buildPage()
{
    switch (layout_) {
    case Layout::portrait:
        return buildPortrait();
    case Layout::textFull:
        return buildTextFull();
    case Layout::fullscreenPreview:
        return buildFullscreenPreview();
    case Layout::landscape:
        break;
    }
    return buildLandscape();
}

void LiveStudioDesk::swapTopBar()
{
    pageEditBoxes_ = state().editBoxes;
    QWidget* old = topBar_;
    QWidget* bar = buildTopBar(page_);
    delete page_->layout()->replaceWidget(old, bar);
    bar->show();
    topBar_ = bar;
    // Out of sight and out of the desk now; gone once the event that led here ends.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

void LiveStudioDesk::swapHeadBar()
{
    headKey_ = headKey();
    barKey_ = barKey();
    QWidget* old = headBar_;
    // Built while the old bar still holds its slots (the on-air lines, the preview's
    // buttons): each moves across once; what the new bar does not take is parked.
    QWidget* bar = buildHeadBar(page_);
    delete page_->layout()->replaceWidget(old, bar);
    bar->show();
    headBar_ = bar;
    park(old);
    // Out of sight and out of the desk now; gone once the event that led here ends.
    old->hide();
    old->setParent(nullptr);
    old->deleteLater();
}

QString LiveStudioDesk::selectionKey() const
{
    const LiveStudioState& s = state();
    auto opt = [](const std::optional<int>& v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QStringLiteral("%1/%2/%3/%4/%5/%6/%7/%8")
        .arg(s.portrait() ? QStringLiteral("p") : QStringLiteral("l"))
        .arg(s.stageIdx())
        .arg(opt(s.selWindow), opt(s.selText), opt(s.selSticker))
        .arg(s.desk.selectedTable)
        .arg(s.desk.frameSelected ? 1 : 0)
        .arg(s.desk.selectedRefl);
}

QString LiveStudioDesk::pageKey() const
{
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    return pageParts() + QLatin1Char('|') + barKey() + QLatin1Char('|') + QString::number(h.hasDraft && h.hasDraft());
}

QString LiveStudioDesk::shapeKey() const
{
    const LiveStudioState& s = state();
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    const bool landscape = layout_ == Layout::landscape;
    // The timeline's page holds a stand-in until there is a scene to edit.
    const bool timeline = landscape && s.desk.studioMode && s.desk.bottomView == QLatin1String("timeline");
    // The portrait page stacks the web page player bars under its preview itself.
    const QString portraitParts =
        landscape ? QString() : barKey() + QLatin1Char('/') + QString::number(h.webPlayerBarCount ? h.webPlayerBarCount() : 0);
    return pageParts() + QLatin1Char('|') + portraitParts + QLatin1Char('|') + QString::number(timeline && h.hasDraft && h.hasDraft());
}

QString LiveStudioDesk::pageParts() const
{
    const LiveStudioState& s = state();
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    QStringList parts;
    // Layout mode is kept beside the key (pageEditBoxes_): in landscape it changes the top bar alone.
    parts << QString::number(static_cast<int>(layout_)) << QString::number(s.desk.studioMode) << s.desk.bottomView
          << QString::number(s.desk.layoutBottomH) << QString::number(s.desk.dockH.value_or(-1))
          << QString::number(s.desk.propsW) << QString::number(s.desk.propsPin || hasSelection())
          << QString::number(s.portraitScenesTab) << QString::number(h.sourcesOpen && h.sourcesOpen())
          << QString::number(h.textSettingsOpen && h.textSettingsOpen());
    return parts.join(QLatin1Char('|'));
}

QString LiveStudioDesk::barKey() const
{
    const LiveStudioState& s = state();
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    QStringList parts;
    parts << QString::number(s.onAir) << s.projectName
          << QString::number(h.browserWindowsInScene ? h.browserWindowsInScene() : 0)
          << QString::number(h.browserMarked && h.browserMarked())
          << QString::number(h.phoneCameraConnected && h.phoneCameraConnected())
          << QString::number(h.monitorOn && h.monitorOn()) << QString::number(static_cast<bool>(h.toggleMonitor));
    return parts.join(QLatin1Char('|'));
}

// The head bar's parts that its page's key leaves out.
QString LiveStudioDesk::headKey() const
{
    const LiveStudioState& s = state();
    const bool news = !s.run.statusText.isEmpty() && LiveStatusPoll::statusIsNews(s.run.statusText);
    return QString::number(s.recordMode) + QString::number(news);
}

QWidget* LiveStudioDesk::slot(const QString& name, const QString& title, QWidget* home)
{
    if (QWidget* kept = slots_.value(name))
        return kept;
    QWidget* parent = home ? home : parking_;
    QWidget* w = hooks().fillSlot ? hooks().fillSlot(name, parent) : nullptr;
    if (!w) {
        // Not kept: a part that has nothing to show yet (the timeline before the first
        // scene) is asked again on the next build instead of staying a stand-in for good.
        auto* standIn = new DeskSlot(name, title, parent);
        standIn->setProperty("deskSlot", name);
        return standIn;
    }
    w->setProperty("deskSlot", name);
    slots_.insert(name, w);
    return w;
}

void LiveStudioDesk::park(QWidget* container)
{
    if (!container)
        return;
    auto parkOne = [&](QWidget* w) {
        // isAncestorOf() holds for the widget itself: a container never parks itself.
        if (w && w != container && container->isAncestorOf(w))
            w->setParent(parking_);
    };
    parkOne(side_);
    parkOne(docks_);
    parkOne(monitors_);
    for (const QPointer<QWidget>& w : std::as_const(slots_))
        parkOne(w.data());
}

void LiveStudioDesk::parkKept(QWidget* kept)
{
    // A stand-in is not kept: it stays where it was put, as park() leaves it.
    for (const QPointer<QWidget>& w : std::as_const(slots_))
        if (kept && w == kept) {
            kept->setParent(parking_);
            return;
        }
}

void LiveStudioDesk::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const bool tall = event->size().height() >= event->size().width();
    if ((layout_ == Layout::portrait) != tall && (layout_ == Layout::portrait || layout_ == Layout::landscape))
        requestBuild();
}

// ---- Pages ----

QWidget* LiveStudioDesk::buildHeadBar(QWidget* parent)
{
    LiveStudioState& s = state();
    DeskHooks& h = hooks();
    auto* row = new QHBoxLayout;
    QWidget* bar = DeskKit::bar(row, parent);
    bar->setObjectName(QStringLiteral("deskHeadBar"));
    bar->setStyleSheet(bar->styleSheet().replace(QStringLiteral("#deskBar"), QStringLiteral("#deskHeadBar")));
    auto* file = new QToolButton(bar);
    file->setObjectName(QStringLiteral("deskFileButton"));
    file->setText(tr("File"));
    file->setMenu(fileMenu_);
    file->setPopupMode(QToolButton::InstantPopup);
    file->setAutoRaise(true);
    file->setFocusPolicy(Qt::NoFocus);
    file->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 13px; font-weight: 600; padding: 2px 8px; }"
                                       " QToolButton::menu-indicator { image: none; }")
                            .arg(DeskKit::css(colors().text)));
    row->addWidget(file);
    auto* name = new QLabel(s.projectName.isEmpty() ? tr("Live studio") : s.projectName, bar);
    name->setObjectName(QStringLiteral("deskProjectName"));
    name->setTextFormat(Qt::PlainText);
    name->setStyleSheet(QStringLiteral("color: %1; font-size: 13px; font-weight: 700;").arg(DeskKit::css(colors().text)));
    row->addWidget(name);
    if (s.onAir)
        row->addWidget(new ZqTag(s.recordMode ? tr("REC") : tr("ON AIR"), ZqTone::red, bar));
    // Time on air and frames over the frame rate and encoder while live; the news of a
    // start or stop ("Saving…", "Ended") otherwise.
    const bool news = !s.run.statusText.isEmpty() && LiveStatusPoll::statusIsNews(s.run.statusText);
    if ((s.onAir || news) && hooks().fillSlot)
        row->addWidget(slot(QStringLiteral("liveOnAirLines"), tr("On air")));
    row->addStretch(1);
    if (h.browserWindowsInScene && h.browserWindowsInScene() > 0) {
        QAbstractButton* web = DeskKit::chip(tr("Web pages"), h.browserMarked && h.browserMarked(), h.openBrowserList, bar);
        web->setObjectName(QStringLiteral("deskWebPages"));
        row->addWidget(web);
    }
    // The preview's own buttons (controls on the preview, full screen, 16:9 / 9:16).
    row->addWidget(slot(QStringLiteral("pcPreviewButtons"), tr("Preview buttons")));
    QAbstractButton* phone = DeskKit::zqChip(tr("IP Camera"), h.openPhoneCameraPage,
                                             h.phoneCameraConnected && h.phoneCameraConnected(), bar);
    phone->setObjectName(QStringLiteral("deskIpCamera"));
    row->addWidget(phone);
    const bool monitor = h.monitorOn && h.monitorOn();
    QAbstractButton* phones = DeskKit::zqChip(tr("Headphones"), h.toggleMonitor, monitor, bar);
    phones->setObjectName(QStringLiteral("deskHeadphones"));
    phones->setToolTip(monitor ? tr("Headphones on") : tr("Headphones off"));
    row->addWidget(phones);
    QAbstractButton* more = DeskKit::chip(tr("More"), false, [this] { AppErrorHooks::runGuarded(DeskMoreSheet::open(*this)); }, bar);
    more->setObjectName(QStringLiteral("deskMore"));
    more->setToolTip(tr("Output, recordings, teleprompter and the studio's appearance"));
    row->addWidget(more);
    return bar;
}

QWidget* LiveStudioDesk::buildTopBar(QWidget* parent)
{
    LiveStudioState& s = state();
    DeskHooks& h = hooks();
    auto* row = new QHBoxLayout;
    QWidget* bar = DeskKit::bar(row, parent);
    bar->setObjectName(QStringLiteral("deskTopBar"));
    bar->setStyleSheet(bar->styleSheet().replace(QStringLiteral("#deskBar"), QStringLiteral("#deskTopBar")));
    if (s.editBoxes) {
        row->addWidget(ldp::topPill(QStringLiteral("deskAddSource"), tr("Add source"), std::nullopt, h.addBox, bar));
        row->addWidget(ldp::topPill(QStringLiteral("deskAddText"), tr("Add text"), std::nullopt, h.addText, bar));
        row->addWidget(ldp::topPill(QStringLiteral("deskAddShape"), tr("Add shape"), std::nullopt, h.addShape, bar));
        row->addWidget(ldp::topPill(QStringLiteral("deskCode"), tr("Code"), colors().accent, h.openSceneCode, bar));
        row->addStretch(1);
        row->addWidget(ldp::topPill(QStringLiteral("deskDone"), tr("Done"), colors().green, [this] {
            LiveStudioState& st = state();
            st.editBoxes = false;
            st.fullScreen = false;
            st.selWindow.reset();
            st.selText.reset();
            requestBuild();
        }, bar));
        return bar;
    }
    row->addWidget(ldp::topPill(QStringLiteral("deskHome"), tr("Home"), std::nullopt, [this] { goHome(); }, bar));
    row->addWidget(ldp::topPill(QStringLiteral("deskFullScreen"), tr("Full screen"), std::nullopt, [this] {
        state().fullScreen = true;
        requestBuild();
    }, bar));
    // The call: start it, invite guests, make their links.
    if (const auto& call = screen().hooks().scenes.openVideoCall)
        row->addWidget(ldp::topPill(QStringLiteral("deskVideoCall"), tr("Video call"), std::nullopt,
                                    [call] { call(QString()); }, bar));
    // Takes no room unless a clip conversion runs with its dialog minimised.
    row->addWidget(new LiveConvertChip(bar));
    row->addStretch(1);
    return bar;
}

QWidget* LiveStudioDesk::buildBottomBar(QWidget* parent)
{
    auto* row = new QHBoxLayout;
    QWidget* bar = DeskKit::bar(row, parent);
    bar->setObjectName(QStringLiteral("deskBottomBar"));
    bar->setStyleSheet(bar->styleSheet().replace(QStringLiteral("#deskBar"), QStringLiteral("#deskBottomBar")));
    const QString view = state().desk.bottomView;
    QAbstractButton* panels = DeskKit::chip(tr("Panels"), view == QLatin1String("panels"),
                                            [this] { setBottomView(QStringLiteral("panels")); }, bar);
    panels->setObjectName(QStringLiteral("deskPanelsView"));
    QAbstractButton* timeline = DeskKit::chip(tr("Timeline"), view == QLatin1String("timeline"),
                                              [this] { setBottomView(QStringLiteral("timeline")); }, bar);
    timeline->setObjectName(QStringLiteral("deskTimelineView"));
    row->addWidget(panels);
    row->addWidget(timeline);
    row->addStretch(1);
    return bar;
}

QWidget* LiveStudioDesk::buildBottom(QWidget* parent)
{
    const LiveStudioState& s = state();
    auto* holder = firstBottom_ ? firstBottom_.data() : new QWidget(parent);
    holder->setObjectName(QStringLiteral("deskBottom"));
    holder->setFixedHeight(s.desk.studioMode ? s.desk.layoutBottomH : s.desk.dockH.value_or(ldp::kDeskDockDefaultH));
    QVBoxLayout* layout = ldp::columnOf(holder, 6);
    if (s.desk.studioMode && s.desk.bottomView == QLatin1String("timeline")) {
        // A press anywhere in it makes the timeline the target of the arrow keys (DeskKeys).
        auto* wrap = new QWidget(holder);
        wrap->setObjectName(QString::fromLatin1(kTimelineDockName));
        ldp::placeIn(ldp::columnOf(wrap), slot(QStringLiteral("pcTimeline"), tr("Timeline")), 1);
        ldp::placeIn(layout, wrap, 1);
        // Made in the first page's holder, the docks wait in the parking for their view.
        if (docks_->parentWidget() == holder)
            docks_->setParent(parking_);
    } else
        ldp::placeIn(layout, docks_, 1);
    return holder;
}

QWidget* LiveStudioDesk::buildLandscape()
{
    const LiveStudioState& s = state();
    const bool first = !firstPage_.isNull();
    QWidget* page = first ? firstPage_.data() : new QWidget(this);
    // Last among the desk's children, as a page made now is.
    if (first)
        page->raise();
    page->setObjectName(QStringLiteral("deskLandscape"));
    QVBoxLayout* layout = ldp::columnOf(page);
    headBar_ = buildHeadBar(page);
    layout->addWidget(headBar_);
    topBar_ = buildTopBar(page);
    layout->addWidget(topBar_);
    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(6, 6, 6, 0);
    middle->setSpacing(6);
    ldp::placeIn(middle, monitors_, 1);
    const bool withSide = s.desk.propsPin || hasSelection();
    if (withSide) {
        side_->setFixedWidth(s.desk.propsW);
        ldp::placeIn(middle, side_);
    } else if (side_->parentWidget() == page) {
        side_->setParent(parking_);
    }
    layout->addLayout(middle, 1);
    QWidget* bottomBar = s.desk.studioMode ? buildBottomBar(page) : nullptr;
    if (bottomBar)
        layout->addWidget(bottomBar);
    QWidget* bottom = buildBottom(page);
    layout->addWidget(bottom);
    if (first)
        ldp::stackAsBuilt({monitors_, withSide ? side_ : nullptr, bottomBar, bottom});
    return page;
}

QWidget* LiveStudioDesk::buildPortrait()
{
    const LiveStudioState& s = state();
    DeskHooks& h = hooks();
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("deskPortrait"));
    QVBoxLayout* layout = ldp::columnOf(page, 0, 4);
    layout->addWidget(buildHeadBar(page));
    auto* preview = new QHBoxLayout;
    preview->setContentsMargins(6, 0, 6, 0);
    preview->setSpacing(6);
    QWidget* rail = slot(QStringLiteral("pcPresetTools"), tr("Tools"));
    rail->setFixedWidth(ldp::kDeskToolRailW);
    ldp::placeIn(preview, rail);
    QWidget* previewSlot = slot(QStringLiteral("portraitPreview"), tr("Preview"));
    ldp::placeIn(preview, previewSlot, 1);
    layout->addLayout(preview, 5);
    if (h.portraitPreviewShown)
        h.portraitPreviewShown(previewSlot);
    // The bars that belong to the picture (health, player bars) stand under it alone, past the tool rail.
    const int underPicture = 6 + ldp::kDeskToolRailW + preview->spacing();
    auto fixed = [&](const QString& name, const QString& title, int height, int left = 6) {
        QWidget* w = slot(name, title);
        // A bar that sizes itself (the guest strip: none, folded or open) keeps its height.
        if (!w->property("deskOwnHeight").toBool())
            w->setFixedHeight(height);
        auto* row = new QHBoxLayout;
        row->setContentsMargins(left, 0, 6, 0);
        ldp::placeIn(row, w, 1);
        layout->addLayout(row);
    };
    // The health line right under the picture, the web pages' player bars, then the
    // video boxes' scrub bars.
    if (s.onAir)
        fixed(QStringLiteral("liveHealthLine"), tr("Health"), DeskMonitors::kHealthStripH, underPicture);
    if (const int bars = h.webPlayerBarCount ? h.webPlayerBarCount() : 0; bars > 0)
        fixed(QStringLiteral("webPlayerBars"), tr("Player bars"), bars * DeskMonitors::kWebPlayerBarH, underPicture);
    if (s.onAir)
        fixed(QStringLiteral("videoScrubBars"), tr("Scrub bars"), 36);
    fixed(QStringLiteral("liveGuestStrip"), tr("Guests"), 56);
    QWidget* bottom = nullptr;
    if (h.sourcesOpen && h.sourcesOpen()) {
        bottom = slot(QStringLiteral("sourcesView"), tr("Sources"));
    } else {
        const ZqColors& c = colors();
        auto* tabs = new DeskTabStrip({QStringLiteral("scenes"), QStringLiteral("props")}, {tr("Scenes"), tr("Properties")},
                                      s.portraitScenesTab ? QStringLiteral("scenes") : QStringLiteral("props"), 36, c.accent,
                                      c.textMuted, page);
        tabs->setObjectName(QStringLiteral("deskPortraitTabs"));
        tabs->setOnTap([this](const QString& id) {
            state().portraitScenesTab = id == QLatin1String("scenes");
            requestBuild();
        });
        layout->addWidget(tabs);
        if (s.portraitScenesTab) {
            bottom = slot(QStringLiteral("portraitScenesGrid"), tr("Scenes"));
        } else {
            side_->setMinimumWidth(0);
            side_->setMaximumWidth(QWIDGETSIZE_MAX);
            bottom = side_;
        }
    }
    auto* row = new QHBoxLayout;
    row->setContentsMargins(6, 0, 6, 6);
    ldp::placeIn(row, bottom, 1);
    layout->addLayout(row, 4);
    // The narrow layout's bottom bar holds the go-live pill.
    if (h.fillSlot) {
        auto* pillRow = new QHBoxLayout;
        pillRow->setContentsMargins(6, 0, 6, 6);
        pillRow->addStretch(1);
        pillRow->addWidget(slot(QStringLiteral("goLivePill"), tr("Go live")));
        pillRow->addStretch(1);
        layout->addLayout(pillRow);
    }
    return page;
}

QWidget* LiveStudioDesk::buildTextFull()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("deskTextFull"));
    QVBoxLayout* layout = ldp::columnOf(page);
    auto* row = new QHBoxLayout;
    QWidget* bar = DeskKit::bar(row, page);
    row->addStretch(1);
    row->addWidget(ldp::topPill(QStringLiteral("deskTextFullDone"), tr("Done"), colors().green,
                                [this] { toggleTextPortrait(); }, bar));
    layout->addWidget(bar);
    auto* body = new QVBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    ldp::placeIn(body, slot(QStringLiteral("textFullScreenView"), tr("Text")), 1);
    layout->addLayout(body, 1);
    return page;
}

QWidget* LiveStudioDesk::buildFullscreenPreview()
{
    auto* page = new QWidget(this);
    page->setObjectName(QStringLiteral("deskFullscreenPreview"));
    QVBoxLayout* layout = ldp::columnOf(page);
    auto* row = new QHBoxLayout;
    QWidget* bar = DeskKit::bar(row, page);
    row->addStretch(1);
    row->addWidget(ldp::topPill(QStringLiteral("deskExitFullScreen"), tr("Exit full screen"), std::nullopt, [this] {
        state().fullScreen = false;
        requestBuild();
    }, bar));
    layout->addWidget(bar);
    auto* body = new QHBoxLayout;
    body->setContentsMargins(6, 6, 6, 6);
    body->setSpacing(6);
    ldp::placeIn(body, slot(QStringLiteral("fullscreenProgram"), tr("Program")), 1);
    if (hooks().textSettingsOpen && hooks().textSettingsOpen()) {
        QWidget* settings = slot(QStringLiteral("textSettingsPanel"), tr("Text settings"));
        settings->setFixedWidth(ldp::kDeskTextSettingsW);
        ldp::placeIn(body, settings);
    }
    layout->addLayout(body, 1);
    return page;
}

// ---- Side panel and inspector ----

void LiveStudioDesk::syncStudioPreview()
{
    if (preview_)
        preview_->syncNow();
}

void LiveStudioDesk::setSideTab(const QString& tab)
{
    state().desk.sideTab = tab;
    requestBuild();
}

void LiveStudioDesk::zqOpenTool(StudioInspector kind)
{
    LiveStudioState& s = state();
    if (s.textPortrait) {
        s.textPortrait = false;
        applyOrientationLock();
    }
    s.inspector = kind;
    s.desk.sideTab = QStringLiteral("props");
    requestBuild();
}

void LiveStudioDesk::zqOpenScroll(int index)
{
    LiveStudioState& s = state();
    if (index != s.desk.scrollTab) {
        if (hooks().switchScrollTab)
            hooks().switchScrollTab(index);
        s.desk.scrollTab = index;
    }
    zqOpenTool(StudioInspector::scroll);
}

void LiveStudioDesk::goHome()
{
    LiveStudioState& s = state();
    s.inspector = StudioInspector::scene;
    s.canvas.pickingChroma = false;
    s.selWindow.reset();
    s.selText.reset();
    s.selSticker.reset();
    s.desk.sideTab = QStringLiteral("props");
    ldp::runDeskStep(hooks().goHome);
    requestBuild();
}

void LiveStudioDesk::inspectorBack()
{
    state().inspector = InspectorRouter::backFrom(state());
    // A selected box with a source keeps its card up over the scene's: back to the scene
    // leaves the box too, or the way back would show the same card again.
    if (state().inspector == StudioInspector::scene)
        state().selWindow.reset();
    requestBuild();
}

QString LiveStudioDesk::propsCardSlot() const
{
    const LiveStudioState& s = state();
    if (s.inspector == StudioInspector::scene && s.selWindow) {
        const LiveScene* stage = s.stageScene();
        const int box = *s.selWindow;
        if (stage && box >= 0 && box < static_cast<int>(stage->windows.size()) && stage->windows[static_cast<std::size_t>(box)])
            return InspectorRouter::slotFor(StudioInspector::source);
    }
    return InspectorRouter::slotFor(s.inspector);
}

QString LiveStudioDesk::inspectorTitle() const
{
    const LiveStudioState& s = state();
    if (propsCardSlot() == InspectorRouter::slotFor(StudioInspector::source))
        return InspectorRouter::titleFor(StudioInspector::source);
    // A shape is kept with the texts but has a panel of its own.
    if (s.inspector == StudioInspector::text && s.selText) {
        const LiveScene* stage = s.stageScene();
        if (stage && *s.selText >= 0 && *s.selText < int(stage->texts.size())
            && stage->texts[static_cast<std::size_t>(*s.selText)].shape)
            return tr("Shape");
    }
    return InspectorRouter::titleFor(s.inspector);
}

bool LiveStudioDesk::pcShowLayoutProps() const
{
    const LiveStudioState& s = state();
    if (!s.desk.studioMode || !s.editBoxes || s.desk.sideTab != QLatin1String("props"))
        return false;
    // A selected box's own card shows inside its Source tab.
    const bool boxCard = s.selWindow && (s.inspector == StudioInspector::source || s.inspector == StudioInspector::camera);
    return s.inspector == StudioInspector::scene || boxCard;
}

bool LiveStudioDesk::pcItemPanel() const
{
    return InspectorRouter::itemPanel(state().inspector);
}

std::optional<QString> LiveStudioDesk::pcInspectorGraphic() const
{
    return InspectorRouter::inspectorGraphic(state().inspector, state().desk.scrollTab);
}

bool LiveStudioDesk::pcGraphicGone() const
{
    return InspectorRouter::graphicGone(state());
}

bool LiveStudioDesk::cleanPreview(bool stageSurface) const
{
    const LiveStudioState& s = state();
    if (s.desk.studioMode)
        return !stageSurface;
    return s.onAir;
}

bool LiveStudioDesk::hasSelection() const
{
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    if (h.hasSelection)
        return h.hasSelection();
    const LiveStudioState& s = state();
    return s.selWindow || s.selText || s.selSticker || pcItemPanel();
}

void LiveStudioDesk::deselectAll()
{
    if (hooks().deselectAll) {
        hooks().deselectAll();
    } else {
        LiveStudioState& s = state();
        s.selWindow.reset();
        s.selText.reset();
        s.selSticker.reset();
        if (pcItemPanel())
            s.inspector = StudioInspector::scene;
    }
    requestBuild();
}

// ---- View tools ----

bool LiveStudioDesk::stageMode() const
{
    const LiveStudioState& s = state();
    return s.desk.studioMode && s.desk.monLayout == QLatin1String("stage") && !s.desk.programEnlarged;
}

void LiveStudioDesk::zoomFit()
{
    if (hooks().zoomFit)
        hooks().zoomFit();
    else
        state().canvas.zoom = 1.0;
    ldp::runDeskStep(hooks().viewChanged);
    requestBuild();
}

void LiveStudioDesk::zoomTo(double zoom)
{
    if (hooks().zoomTo)
        hooks().zoomTo(zoom);
    else
        state().canvas.zoom = tolerantClamp(zoom, ldp::kDeskZoomMin, ldp::kDeskZoomMax);
    ldp::runDeskStep(hooks().viewChanged);
    requestBuild();
}

// ---- Docks ----

void LiveStudioDesk::setSharedDockTab(const QString& key)
{
    state().desk.sharedDockTab = key;
    requestBuild();
}

void LiveStudioDesk::setBottomView(const QString& view)
{
    LiveStudioState& s = state();
    if (view == s.desk.bottomView)
        return;
    s.desk.bottomView = view;
    // The next studio preview sync sends the scene again.
    s.desk.pvSyncKey.clear();
    if (view == QLatin1String("timeline")) {
        s.desk.tlPaused = true;
        ldp::fireDeskTask(LivePreviewSession::instance().setFramePaused(true));
        ldp::runDeskStep(hooks().timelineStart);
    } else {
        ldp::runDeskStep(hooks().timelineStop);
        s.desk.tlPaused = false;
        ldp::fireDeskTask(LivePreviewSession::instance().setFramePaused(false));
    }
    saveStudioPrefs();
    requestBuild();
}

// ---- Controls ----

void LiveStudioDesk::zqStart(bool record)
{
    LiveStudioState& s = state();
    if (!s.onAir)
        s.startModePreset = record;
    if (hooks().toggleLive) {
        auto alive = alive_;
        hooks().toggleLive([this, alive] {
            if (!*alive)
                return;
            state().startModePreset.reset();
            requestBuild();
        });
    } else {
        s.startModePreset.reset();
    }
    requestBuild();
}

void LiveStudioDesk::toggleStudio()
{
    LiveStudioState& s = state();
    s.desk.studioMode = !s.desk.studioMode;
    saveStudioPrefs();
    ldp::runDeskStep(hooks().studioModeChanged);
    // Off stops the preview engine; on starts it while the engine preview runs.
    preview_->followStudioMode();
    // Panels kept out of sight (a source panel under the chroma panel) read the mode too.
    emit screen_.studioChanged();
    requestBuild();
}

void LiveStudioDesk::exitStudio()
{
    if (hooks().exitStudio) {
        hooks().exitStudio();
        return;
    }
    if (Navigator* nav = Navigator::of(&screen_))
        nav->remove(&screen_);
}

QString LiveStudioDesk::outputPhase() const
{
    DeskHooks& h = const_cast<LiveStudioDesk*>(this)->hooks();
    if (h.livePhase)
        return h.livePhase();
    return state().starting ? tr("starting") : QString();
}

bool LiveStudioDesk::outputPhaseRunning() const
{
    return !outputPhase().isEmpty();
}

// ---- File menu ----

void LiveStudioDesk::newScene()
{
    LiveStudioState& s = state();
    if (s.desk.studioMode && hooks().addSceneWithLayout) {
        hooks().addSceneWithLayout();
        return;
    }
    LiveScenes& list = s.scenes();
    const int index = static_cast<int>(list.scenes.size());
    list.scenes.emplace_back(LiveIds::next(), tr("Scene %1").arg(index + 1));
    s.inspector = StudioInspector::scene;
    s.selWindow.reset();
    s.selText.reset();
    if (s.desk.studioMode) {
        // In studio mode a new scene waits on Preview; the program stays on air.
        s.editIdx = index;
        screen_.saveScenes();
        requestBuild();
        return;
    }
    screen_.saveScenes();
    auto selecting = screen_.selectScene(index);
    ldp::fireDeskTask(std::move(selecting));
}

// ---- Text views ----

void LiveStudioDesk::toggleTextPortrait()
{
    LiveStudioState& s = state();
    s.textPortrait = !s.textPortrait;
    if (s.textPortrait)
        ldp::runDeskStep(hooks().clearTextInputs);
    requestBuild();
    applyOrientationLock();
}

// ---- Preferences ----

QCoro::Task<void> LiveStudioDesk::loadStudioPrefs()
{
    auto alive = alive_;
    std::optional<QString> text;
    try {
        auto reading = SettingsService::readRaw(QString::fromLatin1(StudioPrefs::kSettingKey));
        text = co_await reading;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("studio preferences unreadable: ") + QString::fromUtf8(e.what()));
    }
    if (!*alive)
        co_return;
    storedPrefs_ = text.value_or(QString());
    prefsLoaded_ = true;
    // Before the first build they wait for it, so they come after its studio mode.
    if (builds_ > 0)
        applyStoredPrefs();
    requestBuild();
}

void LiveStudioDesk::applyStoredPrefs()
{
    const QString text = std::exchange(storedPrefs_, QString());
    if (!text.isEmpty()) {
        const StudioPrefs::Loaded loaded = StudioPrefs::apply(text, state().desk);
        // Logged whole, once: the next save replaces it.
        if (!loaded.restored && !loaded.problem.isEmpty())
            AppLogger::warn(QStringLiteral("LiveStudio"),
                            QStringLiteral("studio preferences restored nothing (%1), replaced at the next save: %2")
                                .arg(loaded.problem, text));
    }
    if (std::exchange(saveAfterLoad_, false))
        saveStudioPrefs();
}

void LiveStudioDesk::saveStudioPrefs()
{
    if (!prefsLoaded_ || builds_ == 0) {
        // Saved once the stored ones are read, so an early save never replaces them with defaults.
        saveAfterLoad_ = true;
        return;
    }
    const QString text = StudioPrefs::encode(state().desk);
    ldp::fireDeskTask([](QString text) -> QCoro::Task<void> {
        try {
            auto writing = SettingsService::write(QString::fromLatin1(StudioPrefs::kSettingKey), text);
            co_await writing;
        } catch (const std::exception& e) {
            AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("studio preferences not saved: ") + QString::fromUtf8(e.what()));
        }
    }(text));
}
