/*
 * Runs the full-page studio editor: open() shows the page and waits, the page edits its own copies
 * of the document and the settings, and Done hands the settings back as JSON. Changes go through
 * edit(), which records history, rebuilds the widgets and schedules one scene push to the preview.
 * start() brings up the engine preview, and until it has a texture pushes are dropped. A fast
 * ticker moves camera and playback while a slower poll reads the engine's state. The ways out meet
 * in shutDown(), which raises closed_ so that suspended coroutines stop.
 */
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/widgets/panel_wheel.h"

#include "app/data/icon_font_glyphs.h"
#include "app/screens/live_studio_workspace/studio_lights_panel.h"
#include "app/screens/live_studio_workspace/studio_look_panel.h"
#include "app/screens/live_studio_workspace/studio_motion.h"
#include "app/screens/live_studio_workspace/studio_people_panel.h"
#include "app/screens/live_studio_workspace/studio_pointer.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_scene_push.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/screens/live_studio_workspace/studio_viewport.h"
#include "app/screens/live_studio_workspace/studio_timeline.h"
#include "app/screens/live_studio_workspace/studio_views.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/json_reader.h"
#include "app/utils/rgba_frame_to_jpeg.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_dialog.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/navigator.h"

#include <QApplication>
#include <QFile>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <utility>

namespace {

using Json = nlohmann::ordered_json;

QWidget* wsDivider(const ZqColors& c, bool vertical)
{
    auto* d = new QWidget;
    // A plain widget paints its palette's window colour only with auto fill on; without it the
    // divider would be invisible.
    d->setAutoFillBackground(true);
    QPalette p = d->palette();
    p.setColor(QPalette::Window, ZqText::color(c.border));
    d->setPalette(p);
    if (vertical)
        d->setFixedWidth(1);
    else
        d->setFixedHeight(1);
    return d;
}

QToolButton* wsIconButton(const QString& icon, const QString& tip, const QColor& ink)
{
    auto* b = new QToolButton;
    // The icon's name is set as ordinary text, and the icon font draws that word as its glyph, so
    // the font set below is essential.
    b->setText(icon);
    b->setToolTip(tip);
    QFont f(iconFontFamily());
    f.setPixelSize(20);
    b->setFont(f);
    b->setFixedSize(34, 34);
    b->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;background:transparent;border-radius:6px;}"
                                    "QToolButton:disabled{color:rgba(128,128,128,110);}"
                                    "QToolButton:hover{background:rgba(128,128,128,50);}")
                         .arg(ink.name()));
    return b;
}

// One item of the rail: icon over label, a bar on the left while its tab is open.
class StudioRailItem : public QWidget {
public:
    StudioRailItem(const ZqColors& c, QString icon, QString label, std::function<void()> tap)
        : c_(c), icon_(std::move(icon)), label_(std::move(label)), tap_(std::move(tap))
    {
        setAccessibleName(label_);
        setProperty("studioTapTarget", true);
        setFixedSize(76, 64);
        setCursor(Qt::PointingHandCursor);
    }
    void setOpen(bool open)
    {
        open_ = open;
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        if (open_) {
            p.fillRect(rect(), ZqText::color(c_.select, 0.18));
            p.fillRect(QRect(0, 0, 3, height()), ZqText::color(c_.select));
        }
        const QColor ink = ZqText::color(open_ ? c_.text : c_.textMuted);
        p.setPen(ink);
        QFont f(iconFontFamily());
        f.setPixelSize(24);
        p.setFont(f);
        p.drawText(QRect(0, 8, width(), 28), Qt::AlignCenter, icon_);
        QFont lf = font();
        // 12 * 0.75 is 9 points, which is 12 pixels at 96 dpi.
        lf.setPointSizeF(12 * 0.75);
        p.setFont(lf);
        p.drawText(QRect(0, 38, width(), 18), Qt::AlignCenter, label_);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        if (e->button() == Qt::LeftButton && tap_)
            tap_();
    }

private:
    // Kept by reference: the colours must outlive the item. The rail passes the workspace's own.
    const ZqColors& c_;
    QString icon_, label_;
    std::function<void()> tap_;
    bool open_ = false;
};

} // namespace

// Returns the settings that Done produced. The answer is empty when there is no navigator, when
// the page went away without a result, or when the text is not a JSON object.
QCoro::Task<std::optional<LiveStudioWorkspace::Json>> LiveStudioWorkspace::open(QWidget* context,
                                                                                 std::vector<StudioBoxChoice> choices,
                                                                                 int outW, int outH, QString folder,
                                                                                 Json settings)
{
    Navigator* nav = Navigator::of(Navigator::pageOf(context));
    if (!nav)
        co_return std::nullopt;
    auto* page = new LiveStudioWorkspace(std::move(choices), outW, outH, folder, std::move(settings));
    Navigator::setRouteName(page, QString::fromLatin1(kRoute));
    const QVariant result = co_await nav->pushForResult(page);
    if (!result.isValid())
        co_return std::nullopt;
    // finish() sends the settings as text inside a QVariant, so they are parsed again here.
    auto map = readJson(result.toString().toUtf8(), kJsonMessageCap);
    if (!map || !map->is_object())
        co_return std::nullopt;
    co_return *map;
}

LiveStudioWorkspace::LiveStudioWorkspace(std::vector<StudioBoxChoice> choices, int outW, int outH, QString folder,
                                         Json settings, QWidget* parent)
    : QWidget(parent), colors_(ZqColors::of(parent)), choices_(std::move(choices)), outW_(outW), outH_(outH),
      folder_(std::move(folder)),
      history_([] { return QDateTime::fromMSecsSinceEpoch(LivePollClock::now(), Qt::UTC); }),
      openedAtMs_(LivePollClock::now())
{
    // A wheel over the side panel scrolls it; its controls take it once focused.
    PanelWheel::guard(this);
    // The document and the settings are copies: nothing reaches the caller before Done.
    model_.asset = LiveStudioService::load(folder_).value_or(Json::object());
    StudioMotion::sortAllKeys(model_.asset);
    inst_ = settings.is_object() ? settings : Json::object();
    // The folder given by the caller replaces a "dir" in the settings, and "slots" is made an
    // object so that later code can index it.
    inst_["dir"] = folder_.toStdString();
    if (!inst_.contains("slots") || !inst_["slots"].is_object())
        inst_["slots"] = Json::object();
    advanced_ = LiveStudioService::prefs().value("advanced", false) == true;

    // Picks the opening pose: the shot named by startShot, else the first shot, else a view
    // framing everything. With no startShot and shots "close" and "side", "wide" matches neither
    // and "close" is used.
    const QString startShot = StudioWorkspaceModel::text(model_.asset, "startShot", QStringLiteral("wide"));
    const Json shots = model_.asset.value("shots", Json::array());
    Json pose;
    if (shots.is_array()) {
        for (const Json& v : shots)
            if (StudioWorkspaceModel::text(v, "id") == startShot) {
                pose = v;
                break;
            }
        if (pose.is_null() && !shots.empty())
            pose = shots[0];
        for (const Json& v : shots) {
            const QString path = LiveStudioService::viewThumbPath(folder_, StudioWorkspaceModel::text(v, "id"));
            QFile f(path);
            // A view whose thumbnail cannot be read simply gets no entry.
            if (!path.isEmpty() && f.open(QIODevice::ReadOnly))
                viewThumbs_[StudioWorkspaceModel::text(v, "id")] = f.readAll();
        }
    }
    if (pose.is_null())
        pose = LiveStudioService::frameAll(model_.asset);
    // Goal and current camera start equal, so the page opens on the pose instead of easing towards
    // it.
    model_.goal = StudioCam::fromPose(pose);
    model_.cur = model_.goal;
    model_.engineState = QStringLiteral("loading");
    if (model_.asset.contains("motions") && model_.asset["motions"].is_array() && !model_.asset["motions"].empty())
        model_.motionId = StudioWorkspaceModel::text(model_.asset["motions"][0], "id");

    // Any other way out of the page asks as Close does: unsaved changes are not dropped unasked.
    Navigator::addLeaveGuard(this, {[this] { return closed_ || !dirty_; },
                                    [this] {
                                        // Asked once the navigator has recorded the held way out.
                                        if (!std::exchange(askingToLeave_, true))
                                            QTimer::singleShot(0, this, [this] { askBeforeLeaving(); });
                                    }});

    // The model reaches the page only through these callbacks. They use viewport_, which is made
    // further down, so nothing may trigger them before that.
    model_.refresh = [this] { viewport_->repaintOverlay(); };
    model_.pushNow = [this] { pushNow(); };
    model_.motionCall = [this](const QString& id, double from, bool play) {
        LiveStudioService::playMotion(LiveStudioService::kWorkspaceWindow, id, true, from, play);
    };

    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ZqText::color(colors_.bg));
    setPalette(pal);
    setFocusPolicy(Qt::StrongFocus);

    // The lower bound of 1 avoids a division by zero; 1920 by 1080 gives about 1.78.
    viewport_ = new StudioViewport(model_, colors_, double(outW_) / std::max(outH_, 1));
    pointer_ = std::make_unique<StudioPointer>(*this);
    viewport_->setPointer({[this](QMouseEvent* e) { pointer_->onMouse(e); },
                           [this](QMouseEvent* e) { pointer_->onMouse(e); },
                           [this](QMouseEvent* e) { pointer_->onMouse(e); },
                           [this](QWheelEvent* e) { pointer_->onWheel(e); },
                           [this](const QString& kind, QPointF at) { pointer_->drop(kind, at); }});
    panelArea_ = new QScrollArea;
    panelArea_->setObjectName(QStringLiteral("studioPanel"));
    panelArea_->setFixedWidth(320);
    panelArea_->setWidgetResizable(true);
    panelArea_->setFrameShape(QFrame::NoFrame);
    viewsSlot_ = new QWidget;
    timelineSlot_ = new QWidget;
    timelineSlot_->setFixedHeight(150);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildRail());
    row->addWidget(wsDivider(colors_, true));
    row->addWidget(viewport_, 1);
    row->addWidget(wsDivider(colors_, true));
    row->addWidget(panelArea_);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildTopBar());
    column->addLayout(row, 1);
    column->addWidget(wsDivider(colors_, false));
    column->addWidget(viewsSlot_);
    column->addWidget(wsDivider(colors_, false));
    column->addWidget(timelineSlot_);

    // Helpers are installed once the slots and the panel area exist, because setPanel() builds
    // into the panel area at once and addRebuildHook() runs its hook at once.
    views_ = std::make_unique<StudioViews>(*this);
    views_->install();
    timeline_ = std::make_unique<StudioTimeline>(*this);
    timeline_->install();
    people_ = std::make_unique<StudioPeoplePanel>(*this);
    people_->install();
    lights_ = std::make_unique<StudioLightsPanel>(*this);
    lights_->install();
    look_ = std::make_unique<StudioLookPanel>(*this);
    look_->install();
    pointer_->makeScreen = [this](const QString& object, const StudioVec3& at) { people_->makeScreen(object, at); };
    pointer_->saveView = [this] { views_->saveView(); };
    buildKeys();
    // The filter sits on the application, since keys typed in a child field go to that field and
    // not to this page. The destructor takes it off again.
    qApp->installEventFilter(this);
    ticker_ = LivePollClock::every(16, [this] { tick(); });
    // The page is filled once before the engine is asked for anything, so it is usable while
    // start() is still waiting.
    rebuild();
    start();
}

// Also covers a page destroyed without finish(): closed_ is raised here too, and a preview this
// page started is stopped unless shutDown() has done so.
LiveStudioWorkspace::~LiveStudioWorkspace()
{
    closed_ = true;
    qApp->removeEventFilter(this);
    ticker_.reset();
    poll_.reset();
    if (ownsPreview_ && !stoppedPreview_)
        LivePreviewSession::instance().stop();
}

bool LiveStudioWorkspace::isOpen() const
{
    return !closed_;
}

QWidget* LiveStudioWorkspace::buildTopBar()
{
    auto* bar = new QWidget;
    bar->setFixedHeight(46);
    bar->setAutoFillBackground(true);
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, ZqText::color(colors_.panel));
    bar->setPalette(p);
    auto* h = new QHBoxLayout(bar);
    h->setContentsMargins(6, 0, 10, 0);
    h->setSpacing(6);
    const QColor ink = ZqText::color(colors_.text);

    auto* closeButton = wsIconButton(QStringLiteral("close"), QStringLiteral("Close"), ink);
    connect(closeButton, &QToolButton::clicked, this, [this] { close(); });
    h->addWidget(closeButton);
    auto* cube = new QLabel(QStringLiteral("view_in_ar"));
    QFont cf(iconFontFamily());
    cf.setPixelSize(22);
    cube->setFont(cf);
    QPalette cp = cube->palette();
    cp.setColor(QPalette::WindowText, ZqText::color(colors_.amber));
    cube->setPalette(cp);
    h->addWidget(cube);
    name_ = new StudioTextBox(colors_, StudioWorkspaceModel::text(model_.asset, "name"), [this](const QString& text) {
        const std::string trimmed = text.trimmed().toStdString();
        // The trimmed text is copied into the change, which goes through edit() and so can be
        // undone.
        edit([this, trimmed] { model_.asset["name"] = trimmed; });
    });
    name_->setFixedWidth(230);
    h->addWidget(name_);
    auto* undo = wsIconButton(QStringLiteral("undo"), QStringLiteral("Undo (Ctrl+Z)"), ink);
    connect(undo, &QToolButton::clicked, this, [this] { undoStep(); });
    auto* redo = wsIconButton(QStringLiteral("redo"), QStringLiteral("Redo (Ctrl+Y)"), ink);
    connect(redo, &QToolButton::clicked, this, [this] { redoStep(); });
    undoButton_ = undo;
    redoButton_ = redo;
    h->addWidget(undo);
    h->addWidget(redo);
    h->addStretch(1);
    mode_ = new ZqSegmented({{false, QStringLiteral("Simple")}, {true, QStringLiteral("Advanced")}}, advanced_);
    connect(mode_, &ZqSegmented::tapped, this, [this](const QVariant& v) {
        // The mode is part of the panel's shape string, so the rebuild below makes the open panel
        // anew. It is a stored preference, not part of the document, and leaves dirty_ alone.
        advanced_ = v.toBool();
        LiveStudioService::setPref(advanced_);
        rebuild();
    });
    h->addWidget(mode_);
    auto* saveB = new QToolButton;
    saveB->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    saveB->setFixedHeight(30);
    saveB->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:1px solid %2;border-radius:5px;padding:0 10px;"
                                        "background:transparent;font-size:12px;}"
                                        "QToolButton:disabled{color:%3;}")
                             .arg(ink.name(), ZqText::color(colors_.border).name(),
                                  ZqText::color(colors_.textMuted).name()));
    connect(saveB, &QAbstractButton::clicked, this, [this] { save(); });
    saveButton_ = saveB;
    h->addWidget(saveB);
    auto* doneB = new QToolButton;
    doneB->setText(QStringLiteral("Done"));
    doneB->setFixedHeight(30);
    doneB->setStyleSheet(QStringLiteral("QToolButton{color:%1;background:%2;border:none;border-radius:5px;padding:0 16px;"
                                        "font-size:12px;font-weight:600;}QToolButton:disabled{background:%3;}")
                             .arg(ZqText::color(colors_.onAmber).name(), ZqText::color(colors_.amber).name(),
                                  ZqText::color(colors_.control).name()));
    connect(doneB, &QAbstractButton::clicked, this, [this] { done(); });
    doneButton_ = doneB;
    h->addWidget(doneB);
    return bar;
}

QWidget* LiveStudioWorkspace::buildRail()
{
    rail_ = new QWidget;
    rail_->setFixedWidth(76);
    auto* v = new QVBoxLayout(rail_);
    v->setContentsMargins(0, 6, 0, 6);
    v->setSpacing(2);
    // The order here must follow the numbers of the Tab enum: rebuild() marks the item whose
    // position equals int(tab_).
    const std::vector<std::tuple<Tab, QString, QString>> tabs = {
        {Tab::Look, QStringLiteral("palette"), QStringLiteral("Look")},
        {Tab::People, QStringLiteral("person"), QStringLiteral("People")},
        {Tab::Lights, QStringLiteral("lightbulb"), QStringLiteral("Lights")},
        {Tab::Camera, QStringLiteral("videocam"), QStringLiteral("Camera")},
    };
    for (const auto& [tab, icon, label] : tabs) {
        const Tab t = tab;
        auto* item = new StudioRailItem(colors_, icon, label, [this, t] { setTab(t); });
        item->setObjectName(label);
        v->addWidget(item);
    }
    v->addStretch(1);
    return rail_;
}

void LiveStudioWorkspace::buildKeys()
{
    // Window shortcuts: a focused text field takes these keys first, so typing a digit,
    // a space or Delete in a field edits the field.
    auto key = [this](QKeySequence seq, std::function<void()> run) {
        auto* s = new QShortcut(seq, this);
        // The shortcuts act only while the focus is on this page or inside it.
        s->setContext(Qt::WidgetWithChildrenShortcut);
        connect(s, &QShortcut::activated, this, std::move(run));
    };
    key(Qt::Key_Home, [this] { model_.frameAll(); });
    key(Qt::Key_F, [this] { model_.focusSelected(); });
    key(Qt::Key_Space, [this] {
        if (model_.playing)
            model_.stopPlay();
        else
            model_.play();
        rebuild();
    });
    key(Qt::Key_Delete, [this] { deleteSelected(); });
    for (int n = 1; n <= 9; ++n)
        key(QKeySequence(Qt::Key_0 + n), [this, n] {
            // Shots are read at the key press, not when the shortcut is made, so keys follow later
            // additions. Key 3 goes to shots[2] and does nothing when there are only two.
            const Json shots = model_.asset.value("shots", Json::array());
            if (!shots.is_array() || int(shots.size()) < n)
                return;
            views_->goView(StudioWorkspaceModel::text(shots[n - 1], "id"));
        });
}

bool LiveStudioWorkspace::eventFilter(QObject* watched, QEvent* event)
{
    // Undo, redo and save work from inside text fields too: they are taken before the
    // field sees them (a field would otherwise undo its own typing).
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::ShortcutOverride)
        return false;
    auto* w = qobject_cast<QWidget*>(watched);
    // An application filter sees events of other windows as well; only this page and its
    // descendants are handled.
    if (!w || (w != this && !isAncestorOf(w)))
        return false;
    auto* k = static_cast<QKeyEvent*>(event);
    if (!(k->modifiers() & Qt::ControlModifier) || !(k->key() == Qt::Key_Z || k->key() == Qt::Key_Y || k->key() == Qt::Key_S))
        return false;
    // Accepting the override tells Qt that the key is wanted as a plain key press, so no shortcut
    // takes it. The action itself runs on the KeyPress that follows.
    if (event->type() == QEvent::ShortcutOverride) {
        event->accept();
        return true;
    }
    if (k->key() == Qt::Key_Z)
        undoStep();
    else if (k->key() == Qt::Key_Y)
        redoStep();
    else
        save();
    return true;
}

// Prepares the engine in steps: inspect the model, start or wake the preview, clear what the desk
// was showing, then push the first scene. The page can close during each wait, so each is followed
// by a check of self and closed_.
QCoro::Task<void> LiveStudioWorkspace::start()
{
    QPointer<LiveStudioWorkspace> self(this);
    const QString model = LiveStudioService::modelPath(folder_, model_.asset);
    auto facts = co_await LiveStudioService::inspect(model);
    if (!self || closed_)
        co_return;
    if (facts && facts->is_object()) {
        // These facts are written straight into the document, not through edit(), so opening a
        // studio neither marks it changed nor adds an undo step.
        model_.asset["objectNames"] = facts->value("objects", Json::array());
        // Bounds already stored are kept; the inspected ones only fill a gap.
        if (!model_.asset.contains("bounds") || model_.asset["bounds"].is_null()) {
            Json b = Json::object();
            b["min"] = StudioCam::toJson(StudioCam::vec3(facts->value("min", Json())));
            const auto max = LiveStudioService::v3(facts->value("max", Json()), {1.0, 1.0, 1.0});
            b["max"] = Json::array({max[0], max[1], max[2]});
            model_.asset["bounds"] = b;
        }
    }
    auto& preview = LivePreviewSession::instance();
    if (!preview.textureId()) {
        // Set before the wait, so a page closed while the preview is still starting knows that it
        // has to stop it. A preview that already has a texture belongs to the desk and is only
        // woken.
        ownsPreview_ = true;
        auto started = preview.start(30, outH_, outW_);
        co_await started;
    } else {
        auto wake = preview.setIdle(false);
        co_await wake;
    }
    if (!self || closed_)
        co_return;
    auto noFrame = preview.setFrame(std::nullopt);
    co_await noFrame;
    if (!self || closed_)
        co_return;
    // The staged scene's stickers would cover the studio as its frame would; the desk sends
    // both again when the workspace closes.
    auto noStickers = preview.setStickers(QString(), QStringLiteral("[]"));
    co_await noStickers;
    if (!self || closed_)
        co_return;
    const auto texture = preview.textureId();
    if (!texture)
        co_return;
    viewport_->setTexture(*texture);
    // Earlier pushes were dropped for want of a texture, so this one brings the engine up to date
    // with edits made during the waits.
    pushNow();
    poll_ = LivePollClock::every(500, [this] { pollStatus(); });
    setFocus();
}

QCoro::Task<void> LiveStudioWorkspace::pollStatus()
{
    QPointer<LiveStudioWorkspace> self(this);
    auto s = co_await LiveStudioService::status();
    if (!self || closed_ || !s || !s->is_object())
        co_return;
    const QString state = StudioWorkspaceModel::text(*s, "state");
    const QString floor = StudioWorkspaceModel::text(*s, "floor");
    // A status without floorY keeps the known height and so does not count as a change.
    const double y = StudioMotion::num(*s, "floorY", model_.floorY);
    // Rebuilds only on a real change: a floor moving from 0.5 to 0.50005 lies within the tolerance
    // and is ignored.
    if (state == model_.engineState && floor == model_.floorObject && std::abs(y - model_.floorY) <= 0.0001)
        co_return;
    model_.engineState = state;
    model_.floorObject = floor;
    model_.floorY = y;
    rebuild();
}

void LiveStudioWorkspace::tick()
{
    if (closed_)
        return;
    const double seconds = (LivePollClock::now() - openedAtMs_) / 1000.0;
    // Remembered before the model advances, because playbackTick() may end the play. The
    // comparison below then updates the top bar, and the playback hooks still run for that last
    // tick.
    const bool wasPlaying = model_.playing;
    model_.playbackTick(seconds);
    if (model_.easeStep())
        viewport_->repaintOverlay();
    if (wasPlaying != model_.playing)
        refreshTopBar();
    if (wasPlaying)
        for (const auto& hook : playbackHooks_)
            hook();
    // Sends the camera only when it differs from the last one sent. sentCam_ starts empty, so the
    // first tick with a texture sends it in any case.
    if (viewport_->hasTexture() && (!sentCam_ || !sentCam_->near(model_.cur))) {
        sentCam_ = model_.cur;
        LiveStudioService::setView(model_.cur.pose());
    }
}

void LiveStudioWorkspace::edit(const std::function<void()>& change, const QString& key, bool restart)
{
    // The history must see the document and settings before the change runs, or undo would have
    // nothing older to return to. A change made outside edit() is not recorded, rebuilt or pushed.
    history_.beforeEdit(model_.asset, inst_, key);
    change();
    dirty_ = true;
    if (restart) {
        // The counter rises by one on each restart: missing or not a number gives 1, and 4 gives
        // 5.
        const Json r = inst_.value("restart", Json(0));
        inst_["restart"] = (r.is_number() ? r.get<int>() : 0) + 1;
    }
    rebuild();
    schedulePush();
}

void LiveStudioWorkspace::select(StudioWorkspaceModel::Sel kind, const QString& id)
{
    model_.sel = kind;
    model_.selId = id;
    // A key's track and index mean nothing for other selections, so they are cleared; selecting a
    // key leaves them as they stand. The object hit below follows the same rule.
    if (kind != StudioWorkspaceModel::Sel::Key) {
        model_.keyTrack.clear();
        model_.keyIndex = -1;
    }
    if (kind != StudioWorkspaceModel::Sel::Object)
        model_.objectHit.reset();
    rebuild();
}

// Replacing the ticker starts the wait over: edits at 0, 30 and 60 ms lead to one push at about
// 110 ms.
void LiveStudioWorkspace::schedulePush()
{
    // A run of changes sends one scene, 50 ms after the last of them.
    pushTicker_ = LivePollClock::every(50, [this] {
        // The ticker goes once this tick has returned; a timer must not die in its own signal.
        QMetaObject::invokeMethod(this, [this] { pushTicker_.reset(); }, Qt::QueuedConnection);
        if (!pushTicker_)
            return;
        pushNow();
    });
}

void LiveStudioWorkspace::pushNow()
{
    pushTicker_.reset();  // a pending delayed push would only repeat this one
    // Nothing is lost by returning here: start() pushes the current scene as soon as the texture
    // is there.
    if (!viewport_->hasTexture())
        return;
    LivePreviewSession::instance().setScene(
        StudioScenePush::sceneText(inst_, model_.asset, model_.cur.pose(), choices_));
    // While a motion is chosen but not playing, the engine is put at the playhead with play off,
    // so the new scene shows the moment the timeline points at.
    if (model_.motion() && !model_.playing)
        LiveStudioService::playMotion(LiveStudioService::kWorkspaceWindow, model_.motionId, true, model_.playhead, false);
}

void LiveStudioWorkspace::undoStep()
{
    if (!history_.undo(model_.asset, inst_))
        return;
    // Marked changed even when the step lands on the saved state, as nothing here compares with
    // the stored document.
    dirty_ = true;
    rebuild();
    schedulePush();
}

void LiveStudioWorkspace::redoStep()
{
    // A redo with nothing to repeat returns before dirty_ is touched, so the key alone does not
    // make a clean page ask on closing.
    if (!history_.redo(model_.asset, inst_))
        return;
    dirty_ = true;
    rebuild();
    schedulePush();
}

void LiveStudioWorkspace::deleteSelected()
{
    using Sel = StudioWorkspaceModel::Sel;
    if (model_.sel == Sel::Light) {
        // The id is copied because the selection it comes from is cleared below.
        const std::string id = model_.selId.toStdString();
        edit([this, id] {
            Json& lights = model_.asset["lights"];
            if (!lights.is_array())
                return;
            // Builds the list without the selected light instead of erasing during the walk.
            // Entries that are not objects are kept.
            Json kept = Json::array();
            for (const Json& l : lights)
                if (!(l.is_object() && l.value("id", std::string()) == id))
                    kept.push_back(l);
            lights = kept;
        });
        // The light is gone, so its id may not stay selected; with no selection the tests below do
        // not match either.
        select(Sel::None);
    }
    if (model_.sel == Sel::View)
        views_->deleteView(model_.selId);
    if (model_.sel == Sel::Key)
        timeline_->deleteKey();
    if (model_.sel == Sel::Slot)
        people_->deleteSlot(model_.selId);
    // Slots and motion keys are deleted by their panels, which own those rules.
}

QCoro::Task<void> LiveStudioWorkspace::save()
{
    // A second call during a save returns at once with dirty_ and saving_ still set, which is how
    // callers tell that it did not finish the job.
    if (saving_)
        co_return;
    QPointer<LiveStudioWorkspace> self(this);
    saving_ = true;
    refreshTopBar();
    bool saved = true;
    try {
        LiveStudioService::save(folder_, model_.asset);
    } catch (const std::exception&) {
        saved = false;
    }
    // dirty_ stays set on failure. done() and askBeforeLeaving() read that after their wait and
    // keep the page open.
    if (!saved) {
        saving_ = false;
        refreshTopBar();
        // Told, not asked: Done waits for the save, never for the user to read this.
        showSaveFailed();
        co_return;
    }
    auto grabbed = LivePreviewSession::instance().grabPreview();
    const auto frame = co_await grabbed;
    // The thumbnail is an extra: the document is already written, and a missing frame or a failed
    // conversion does not turn the save into a failure.
    if (frame)
        if (const auto jpeg = rgbaFrameToJpeg(*frame, 480, 85))
            LiveStudioService::saveThumb(folder_, *jpeg);
    if (!self || closed_)
        co_return;
    saving_ = false;
    dirty_ = false;
    refreshTopBar();
}

QCoro::Task<void> LiveStudioWorkspace::showSaveFailed()
{
    auto* d = new ZqDialog(QStringLiteral("The studio could not be saved. Check the folder."));
    auto* ok = new ZqButton(QStringLiteral("OK"));
    connect(ok, &QAbstractButton::clicked, d, [d] { d->close(QVariant(true)); });
    d->addAction(ok);
    auto shown = ZqDialog::run(this, d);
    co_await shown;
}

// Saves if needed, then ends the page with the settings for the caller. A page without changes
// skips the save and finishes directly.
QCoro::Task<void> LiveStudioWorkspace::done()
{
    QPointer<LiveStudioWorkspace> self(this);
    if (dirty_) {
        auto saved = save();
        co_await saved;
    }
    // A failed save keeps the studio open with its changes.
    if (!self || closed_ || dirty_ || saving_)
        co_return;
    finish(StudioScenePush::doneSettings(inst_, model_.asset));
}

// Without changes the page ends at once and gives the caller no result. Otherwise the user is
// asked, through prompt_ when one is set; "cancel" or no answer matches neither branch below and
// the page stays.
QCoro::Task<void> LiveStudioWorkspace::close()
{
    if (!dirty_) {
        finish(std::nullopt);
        co_return;
    }
    QPointer<LiveStudioWorkspace> self(this);
    auto asked = prompt_ ? prompt_(this) : askSaveChanges(this);
    const auto answer = co_await asked;
    if (!self || closed_ || !answer)
        co_return;
    if (*answer == QLatin1String("save")) {
        // Saving from this question takes the same path as Done, so the caller receives the
        // settings too.
        auto finished = done();
        co_await finished;
    } else if (*answer == QLatin1String("leave")) {
        finish(std::nullopt);
    }
}

QCoro::Task<std::optional<QString>> LiveStudioWorkspace::askSaveChanges(QWidget* at)
{
    auto* d = new ZqDialog(QStringLiteral("Save changes?"));
    d->setSubtitle(QStringLiteral("The studio has changes that are not saved."));
    for (const auto& [label, answer, primary] :
         std::vector<std::tuple<QString, QString, bool>>{{QStringLiteral("Cancel"), QStringLiteral("cancel"), false},
                                                         {QStringLiteral("Leave"), QStringLiteral("leave"), false},
                                                         {QStringLiteral("Save"), QStringLiteral("save"), true}}) {
        auto* b = new ZqButton(label);
        b->setPrimary(primary);
        // Copied for the click handler: the list that the loop walks is gone by the time a button
        // is pressed.
        const QString a = answer;
        QObject::connect(b, &QAbstractButton::clicked, d, [d, a] { d->close(QVariant(a)); });
        d->addAction(b);
    }
    auto shown = ZqDialog::run(at, d);
    const auto result = co_await shown;
    // A dialog dismissed without a button gives no answer, which the callers treat as staying.
    if (!result)
        co_return std::nullopt;
    co_return result->toString();
}

// Settles a way out that the navigator is holding. Unlike close(), it does not remove the page
// itself: it answers through endHeldLeave(), and the navigator carries on or gives up.
QCoro::Task<void> LiveStudioWorkspace::askBeforeLeaving()
{
    QPointer<LiveStudioWorkspace> self(this);
    auto asked = prompt_ ? prompt_(this) : askSaveChanges(this);
    const auto answer = co_await asked;
    if (!self || closed_)
        co_return;
    // Lowered once the question is answered, so a later attempt to leave asks again; while it is
    // up, repeated attempts do not stack dialogs.
    askingToLeave_ = false;
    if (answer == QStringLiteral("save")) {
        auto saved = save();
        co_await saved;
        if (!self || closed_)
            co_return;
    }
    // A failed save keeps the studio open with its changes, as Done does.
    const bool leave = (answer == QStringLiteral("save") && !dirty_) || answer == QStringLiteral("leave");
    if (leave)
        shutDown();
    Navigator::endHeldLeave(this, leave);
}

// Ends the page once; a second call finds closed_ set and returns. With a result the page is
// popped with it as text, without one it is only removed.
void LiveStudioWorkspace::finish(std::optional<Json> result)
{
    if (closed_)
        return;
    shutDown();
    if (Navigator* nav = Navigator::of(this)) {
        if (result)
            nav->popWithResult(this, QString::fromStdString(result->dump()));
        else
            nav->remove(this);
    }
}

void LiveStudioWorkspace::shutDown()
{
    // Raised first: it makes tick() and the coroutines return at their next check, and it lets the
    // leave guard pass without asking.
    closed_ = true;
    ticker_.reset();
    poll_.reset();
    pushTicker_.reset();
    // A preview the desk already ran is left running, showing this scene until the desk
    // sends its own again.
    if (ownsPreview_) {
        // Noted so that the destructor does not stop the preview a second time, when someone else
        // may already be using it.
        stoppedPreview_ = true;
        LivePreviewSession::instance().stop();
    }
}

// Returns the lowest free number for the prefix, so gaps are reused: with light_1 and light_3
// taken, the answer is light_2.
QString LiveStudioWorkspace::newId(const QString& prefix, const std::vector<QString>& ids)
{
    for (int n = 1;; ++n) {
        const QString id = QStringLiteral("%1_%2").arg(prefix).arg(n);
        if (std::find(ids.begin(), ids.end(), id) == ids.end())
            return id;
    }
}

// Registers what fills a tab: the builder makes the rows, and the rows function returns a text
// describing what is listed. That text must change whenever the panel needs building anew. The
// build is forced, since the shape string may be the same as before.
void LiveStudioWorkspace::setPanel(Tab tab, PanelBuilder builder, PanelRows rows)
{
    panels_[tab] = std::move(builder);
    panelRows_[tab] = std::move(rows);
    rebuildPanel(true);
}

void LiveStudioWorkspace::addRefresher(std::function<void()> refresh)
{
    // Lasts only until the next panel build, which empties the list, so a builder has to register
    // its refreshers each time it runs.
    refreshers_.push_back(std::move(refresh));
}

void LiveStudioWorkspace::addRebuildHook(std::function<void()> hook)
{
    // Runs at once as well as after each rebuild, so the part it looks after is filled from the
    // start. Unlike refreshers, these hooks survive panel builds.
    rebuildHooks_.push_back(std::move(hook));
    rebuildHooks_.back()();
}

void LiveStudioWorkspace::setTab(Tab tab)
{
    tab_ = tab;
    // A placement begun from the previous tab is dropped; the selection is kept.
    model_.placing.clear();
    rebuild();
}

// Brings the widgets in line with the model and is called after nearly each change of state. It is
// cheap to repeat, because the add bar and the panel are made anew only when their keys differ.
void LiveStudioWorkspace::rebuild()
{
    refreshTopBar();
    // Items come back in the order they were added to the rail, so the index stands for the tab.
    const auto items = rail_->findChildren<StudioRailItem*>();
    for (int i = 0; i < items.size(); ++i)
        items[i]->setOpen(i == int(tab_));
    name_->setValue(StudioWorkspaceModel::text(model_.asset, "name"));
    viewport_->refresh();
    // The add bar changes with the tab and with the number of lights (a fifth is refused).
    const Json lights = model_.asset.value("lights", Json::array());
    // One number for both causes of change: tab 2 with three lights gives 23, and four or more
    // give 24. The light part stops at 4, so it cannot run into the next tab's tens.
    const int barKey = int(tab_) * 10 + (lights.is_array() ? std::min<int>(int(lights.size()), 4) : 0);
    if (barKey != addBarTab_) {
        addBarTab_ = barKey;
        viewport_->setAddBar(pointer_->addBar(colors_));
    }
    rebuildPanel();
    for (const auto& hook : rebuildHooks_)
        hook();
}

void LiveStudioWorkspace::rebuildPanel(bool force)
{
    // A panel is built anew only when what it lists changes, so a focused field keeps
    // its focus and its typed text across edits made elsewhere.
    using Sel = StudioWorkspaceModel::Sel;
    const auto rowsOf = panelRows_.find(tab_);
    // Joins tab, selection kind, selected id, mode and listed rows, as in "2|1|light_1|0|"
    // followed by the rows text. Whatever should force new controls must show up in here; plain
    // value changes should not.
    const QString shape = QStringLiteral("%1|%2|%3|%4|%5")
                              .arg(int(tab_))
                              .arg(int(model_.sel))
                              .arg(model_.selId)
                              .arg(advanced_)
                              .arg(model_.sel == Sel::Key ? model_.keyTrack + QString::number(model_.keyIndex) + keyRows()
                                   : rowsOf != panelRows_.end() && rowsOf->second ? rowsOf->second() : QString());
    if (!force && shape == panelShape_) {
        // Refreshers may run a rebuild of their own (a control reporting at once).
        const auto current = refreshers_;
        for (const auto& refresh : current)
            refresh();
        return;
    }
    // The same tab showing the same item (a pick that added or removed rows, a switch
    // between Simple and Advanced) keeps the place the user scrolled to.
    const QString place = shape.section(QLatin1Char('|'), 0, 2);
    const int keptScroll = place == panelShape_.section(QLatin1Char('|'), 0, 2) ? panelArea_->verticalScrollBar()->value() : 0;
    // Stored before the builder runs, so a rebuild asked for by a new control during the build
    // finds the same shape and only refreshes.
    panelShape_ = shape;
    ++panelBuilds_;
    // The old refreshers refer to controls of the panel being replaced, so they go before the
    // builder adds its own.
    refreshers_.clear();
    auto* content = new QWidget;
    auto* rows = new QVBoxLayout(content);
    rows->setContentsMargins(12, 8, 12, 12);
    rows->setSpacing(4);
    // A selected motion key takes the panel whatever tab is open.
    if (model_.sel == Sel::Key && keyPanel_)
        keyPanel_(rows);
    else if (auto it = panels_.find(tab_); it != panels_.end() && it->second)
        it->second(rows);
    rows->addStretch(1);
    // The rebuild is often asked for by a control of the old panel (a drop-down's choice,
    // a switch, a typed number) that is still inside its own signal.
    setScrollWidgetLater(panelArea_, content);
    if (keptScroll > 0) {
        // The new rows give the bar its range once they are laid out.
        content->adjustSize();
        // Set now to avoid a visible jump, and once more from the event loop in case the range was
        // not final yet.
        panelArea_->verticalScrollBar()->setValue(keptScroll);
        QPointer<QScrollArea> area(panelArea_);
        QPointer<QWidget> shown(content);
        QTimer::singleShot(0, panelArea_, [area, shown, keptScroll] {
            // Another build may have replaced the panel in the meantime; the kept position then no
            // longer applies.
            if (area && shown && area->widget() == shown)
                area->verticalScrollBar()->setValue(keptScroll);
        });
    }
}

// Derives the bar's state from the history, saving_, dirty_ and the mode, so code that changes one
// of these calls it or rebuild() afterwards.
void LiveStudioWorkspace::refreshTopBar()
{
    undoButton_->setEnabled(history_.canUndo());
    redoButton_->setEnabled(history_.canRedo());
    saveButton_->setText(saving_ ? QStringLiteral("Saving") : QStringLiteral("Save"));
    saveButton_->setEnabled(!saving_);
    saveButton_->setIcon(StudioRows::glyphIcon(QStringLiteral("save"), 18, ZqText::color(dirty_ ? colors_.amber : colors_.textMuted)));
    // Done is off during a save, so the page cannot be finished from the button before the result
    // of that save is known.
    doneButton_->setEnabled(!saving_);
    mode_->setValue(advanced_);
}
