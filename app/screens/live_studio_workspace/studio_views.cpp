/*
 * Shows the entries of the document's "shots" array twice, as thumbnail tiles in a strip and as
 * rows in the Camera panel, and changes them through ws_.edit(). A tap in either place ends in
 * goView(), which moves the camera and then selects the view. install() has to run first, since it
 * creates the tile layout that rebuildStrip() fills and registers the callbacks. Rebuilds are
 * decided by comparing a text made from the list, while the panel's controls find their view by id
 * when they fire. Thumbnails arrive later from a coroutine, which checks a shared flag because
 * this object may be gone by then.
 */
#include "app/screens/live_studio_workspace/studio_views.h"

#include "app/data/icon_font_glyphs.h"
#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/services/live/live_poll_clock.h"
#include "app/services/live/live_preview_session.h"
#include "app/services/live/live_studio_service.h"
#include "app/utils/rgba_frame_to_jpeg.h"
#include "app/widgets/clear_layout_later.h"
#include "app/widgets/desk/zq_switch.h"
#include "app/widgets/desk/zq_text.h"

#include <QFile>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include <cmath>

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;

// Gives a list that can be looped over even when the key is missing or holds another type. The
// result refers into the asset, so it must not be used after "shots" is replaced or grows.
const Json& viewsOf(const Json& asset)
{
    static const Json none = Json::array();
    const auto it = asset.find("shots");
    return it != asset.end() && it->is_array() ? *it : none;
}

// The first match wins, and -1 means the id is not in the list. Indexes go stale with each edit,
// so callbacks keep the id and ask again here.
int viewIndex(const Json& asset, const QString& id)
{
    const Json& views = viewsOf(asset);
    for (std::size_t i = 0; i < views.size(); ++i)
        if (StudioWorkspaceModel::text(views[i], "id") == id)
            return int(i);
    return -1;
}

// One view: its thumbnail cover-cropped, a caption band, a border that marks selection.
class StudioViewTile : public QWidget {
public:
    StudioViewTile(const ZqColors& c, QString caption, QImage thumb, bool selected, std::function<void()> tap)
        : c_(c), caption_(std::move(caption)), thumb_(std::move(thumb)), selected_(selected), tap_(std::move(tap))
    {
        setFixedWidth(96);
        setCursor(Qt::PointingHandCursor);
        setToolTip(caption_);
    }

protected:
    // The picture and the caption band are painted inside a rounded clip, the border after it.
    // Without a thumbnail the plain control colour stays visible behind the caption.
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        p.setClipPath(clip);
        p.fillRect(rect(), ZqText::color(c_.control));
        if (!thumb_.isNull()) {
            // Scales until both sides are covered, then centres, so the overhang is cut evenly. On
            // a 96 by 54 tile a 200 by 100 picture becomes 108 by 54 and is drawn at x = -6.
            const QImage cover = thumb_.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
            p.drawImage(QPoint((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover);
        }
        const QRectF band(0, height() - 18, width(), 18);
        p.fillRect(band, QColor(0, 0, 0, 140));
        QFont f = font();
        f.setPointSizeF(11 * 0.75);
        p.setFont(f);
        p.setPen(Qt::white);
        // The text keeps 5 pixels free on each side, so the elided width must be the tile's width
        // less 10, here 86.
        p.drawText(band.adjusted(5, 0, -5, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(caption_, Qt::ElideRight, width() - 10));
        // The border is drawn without the clip, which would otherwise cut into its smoothed outer
        // edge.
        p.setClipping(false);
        p.setBrush(Qt::NoBrush);
        const qreal w = selected_ ? 2 : 1;
        p.setPen(QPen(ZqText::color(selected_ ? c_.amber : c_.border), w));
        // A pen is centred on its path. Moving the path in by half the pen's width, 1 for a
        // selected tile and 0.5 otherwise, keeps the whole line within the widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(w / 2, w / 2, -w / 2, -w / 2), 6, 6);
    }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        // The tap can rebuild the strip and so retire this very tile, so no member is touched
        // after the call.
        if (e->button() == Qt::LeftButton && tap_)
            tap_();
    }

private:
    // Kept as a reference: the colours must outlive the tile.
    const ZqColors& c_;
    QString caption_;
    QImage thumb_;
    bool selected_;
    std::function<void()> tap_;
};

} // namespace

StudioViews::StudioViews(LiveStudioWorkspace& ws) : ws_(ws) {}

// A waiting grabThumb() holds its own share of the flag, so it can still read it after this object
// is destroyed and stop before using ws_.
StudioViews::~StudioViews()
{
    *alive_ = false;
}

// The index counts from zero: index 0 with "Desk" gives "1 · Desk", index 9 gives just "Desk". The
// name is filled in last, so a percent sign in it is not taken for a placeholder.
QString StudioViews::tileCaption(int index, const QString& name)
{
    return index < 9 ? QStringLiteral("%1 · %2").arg(index + 1).arg(name) : name;
}

QString StudioViews::rowLabel(int index, const QString& name)
{
    return index < 9 ? QStringLiteral("%1  %2").arg(index + 1).arg(name) : name;
}

void StudioViews::install()
{
    const ZqColors& c = ZqColors::of(&ws_);
    QWidget* slot = ws_.viewsStripSlot();
    // With the 6 pixel margins above and below, 54 pixels remain for the tiles.
    slot->setFixedHeight(66);
    auto* h = new QHBoxLayout(slot);
    h->setContentsMargins(10, 6, 6, 6);
    h->setSpacing(8);
    auto* label = new QLabel(QStringLiteral("VIEWS"));
    QFont f = label->font();
    f.setPointSizeF(11 * 0.75);
    f.setLetterSpacing(QFont::AbsoluteSpacing, 0.8);
    label->setFont(f);
    QPalette lp = label->palette();
    lp.setColor(QPalette::WindowText, ZqText::color(c.textMuted));
    label->setPalette(lp);
    h->addWidget(label);
    scroll_ = new QScrollArea;
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Lets the row grow to the size of the scroll area, which gives the trailing stretch room to
    // push the tiles to the left.
    scroll_->setWidgetResizable(true);
    auto* row = new QWidget;
    tiles_ = new QHBoxLayout(row);
    tiles_->setContentsMargins(0, 0, 0, 0);
    tiles_->setSpacing(6);
    scroll_->setWidget(row);
    h->addWidget(scroll_, 1);
    h->addWidget(StudioRows::stripArrow(c, scroll_));
    strip_ = slot;
    ws_.addRebuildHook([this] { rebuildStrip(); });
    // The first function fills the panel. The second returns a text that differs once the list, a
    // name, the start view, the motions or the selected view's index differ; moving the camera
    // leaves it the same.
    ws_.setPanel(LiveStudioWorkspace::Tab::Camera, [this](QVBoxLayout* rows) { cameraProps(rows); },
                 [this] { return stripShape() + QString::number(viewIndex(ws_.asset(), ws_.model().selId)); });
}

// Joins what the strip and the panel list into one comparable text. Views a "Wide" and b "Side",
// motion m1 "Intro" and start view a give "a=Wide;b=Side;m1/Intro|a". Pose, move time and float
// are left out, so editing those does not change it.
QString StudioViews::stripShape() const
{
    QString shape;
    for (const Json& v : viewsOf(ws_.asset()))
        shape += StudioWorkspaceModel::text(v, "id") + QLatin1Char('=') + StudioWorkspaceModel::text(v, "name") + QLatin1Char(';');
    const Json motions = ws_.asset().value("motions", Json::array());
    // value() falls back only when the key is missing, so a stored value of another type still has
    // to be ruled out.
    if (motions.is_array())
        for (const Json& m : motions)
            shape += StudioWorkspaceModel::text(m, "id") + QLatin1Char('/') + StudioWorkspaceModel::text(m, "name");
    return shape + QLatin1Char('|') + StudioWorkspaceModel::text(ws_.asset(), "startShot");
}

void StudioViews::rebuildStrip()
{
    // Tiles are rebuilt only when the views, their names, the thumbnails or the selection
    // changed: a camera move or an unrelated edit leaves the strip alone.
    QString shape = stripShape() + QLatin1Char('#')
                    + (ws_.model().sel == Sel::View ? ws_.model().selId : QString());
    // The hash makes a re-taken picture under an unchanged id count as a change, which grabThumb()
    // relies on when it calls this method.
    for (const auto& [id, jpeg] : ws_.viewThumbs())
        shape += id + QString::number(qHash(jpeg));
    // The first call gets past this test: stripShape_ starts empty, while the new text holds at
    // least the two separators.
    if (shape == stripShape_)
        return;
    stripShape_ = shape;
    // A tile's own tap selects its view and rebuilds the strip.
    clearLayoutLater(tiles_);
    const ZqColors& c = ZqColors::of(&ws_);
    const Json& views = viewsOf(ws_.asset());
    for (std::size_t i = 0; i < views.size(); ++i) {
        const QString id = StudioWorkspaceModel::text(views[i], "id");
        const QString name = StudioWorkspaceModel::text(views[i], "name", id);
        QImage thumb;
        // Data that cannot be decoded leaves the image null, and the tile is then painted as if it
        // had no thumbnail.
        if (const auto it = ws_.viewThumbs().find(id); it != ws_.viewThumbs().end())
            thumb.loadFromData(it->second, "JPEG");
        const bool selected = ws_.model().sel == Sel::View && ws_.model().selId == id;
        // The tap carries the id and not the index, so it still means the same view if the list
        // has changed since.
        auto* tile = new StudioViewTile(c, tileCaption(int(i), name), thumb, selected, [this, id] { goView(id); });
        tile->setObjectName(QStringLiteral("viewTile_") + id);
        tiles_->addWidget(tile);
    }
    auto* save = new QPushButton(QStringLiteral("+ Save view"));
    save->setFixedWidth(110);
    save->setStyleSheet(QStringLiteral("QPushButton{color:%1;background:transparent;border:1px solid %2;border-radius:6px;font-size:12px;}")
                            .arg(ZqText::color(c.text).name(), ZqText::color(c.border).name()));
    // The returned task is dropped on purpose of nobody waiting for it: a QCoro::Task starts at
    // once and runs on without its handle.
    QObject::connect(save, &QPushButton::clicked, save, [this] { saveView(); });
    tiles_->addWidget(save);
    tiles_->addStretch(1);
}

// Jumps instead of easing, and the pose passes the limits in setGoal(), so the camera shown can
// differ from a stored pose outside them. An unknown id does nothing.
void StudioViews::goView(const QString& id)
{
    const int i = viewIndex(ws_.asset(), id);
    if (i < 0)
        return;
    StudioWorkspaceModel& m = ws_.model();
    // Playback has to end first: playbackTick() writes both cameras while playing and would
    // overwrite the jump.
    if (m.playing)
        m.stopPlay();
    m.setGoal(StudioCam::fromPose(viewsOf(ws_.asset())[std::size_t(i)]), true);
    ws_.select(Sel::View, id);
}

// Adds the view and selects it before its picture exists. The thumbnail follows after the wait in
// grabThumb(), and if that fails the view stays without one.
QCoro::Task<void> StudioViews::saveView()
{
    std::vector<QString> ids;
    for (const Json& v : viewsOf(ws_.asset()))
        ids.push_back(StudioWorkspaceModel::text(v, "id"));
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("view"), ids);
    // A deleted view's thumbnail file stays (for its undo); a new view taking its id must
    // not show that picture if its own grab fails.
    QFile::remove(LiveStudioService::viewThumbPath(ws_.folder(), id));
    // Takes the shown camera, not the goal, so the saved pose is what is on screen even in the
    // middle of an ease.
    const Json pose = ws_.model().cur.pose();
    const int count = int(ids.size());
    ws_.edit([this, id, pose, count] {
        Json view = Json::object();
        view["id"] = id.toStdString();
        // With three views in the list the new one is called "View 4". The id, not the name,
        // identifies it.
        view["name"] = QStringLiteral("View %1").arg(count + 1).toStdString();
        view["pos"] = pose["pos"];
        view["target"] = pose["target"];
        view["fov"] = pose["fov"];
        // 1.5 seconds, the same value the panel assumes for a view without a move time.
        view["moveMs"] = 1500;
        view["float"] = false;
        // Indexing a missing key creates a null entry, so this one test covers both a missing list
        // and one of the wrong type.
        if (!ws_.asset()["shots"].is_array())
            ws_.asset()["shots"] = Json::array();
        ws_.asset()["shots"].push_back(view);
    });
    ws_.setTab(LiveStudioWorkspace::Tab::Camera);
    ws_.select(Sel::View, id);
    auto grabbing = grabThumb(id);
    co_await grabbing;
}

// The id is taken by value because the coroutine outlives the call that started it. Its callers
// may drop the task; it ends quietly when no frame or no JPEG comes back, and the former thumbnail
// stays.
QCoro::Task<void> StudioViews::grabThumb(QString id)
{
    // This copy lives in the coroutine's frame. Reading alive_ through the object after a wait
    // would touch freed memory if the object had gone.
    const std::shared_ptr<bool> alive = alive_;
    auto waited = LivePollClock::wait(kThumbDelayMs);
    co_await waited;
    if (!*alive || ws_.isClosed())
        co_return;
    auto grabbing = LivePreviewSession::instance().grabPreview();
    const auto frame = co_await grabbing;
    // Checked again because this object or the workspace may have gone during the second wait as
    // well. The flag comes first, since ws_ can be reached only while this object exists.
    if (!*alive || ws_.isClosed() || !frame)
        co_return;
    const auto jpeg = rgbaFrameToJpeg(*frame, kThumbSide, 80);
    if (!jpeg)
        co_return;
    ws_.viewThumbs()[id] = *jpeg;
    rebuildStrip();
    LiveStudioService::saveViewThumb(ws_.folder(), id, *jpeg);
}

// Copies the views to keep into a new list and swaps it in, all within one edit. The thumbnail
// leaves memory only; its file is not touched here.
void StudioViews::deleteView(const QString& id)
{
    ws_.edit([this, id] {
        Json kept = Json::array();
        for (const Json& v : viewsOf(ws_.asset()))
            if (StudioWorkspaceModel::text(v, "id") != id)
                kept.push_back(v);
        ws_.asset()["shots"] = kept;
        // The start view must not keep naming a deleted view. With a and b in the list and a as
        // the start, deleting a makes b the start; deleting the last view leaves an empty text.
        if (StudioWorkspaceModel::text(ws_.asset(), "startShot") == id)
            ws_.asset()["startShot"] = kept.empty() ? std::string() : kept[0].value("id", std::string());
    });
    ws_.viewThumbs().erase(id);
    ws_.select(Sel::None);
}

void StudioViews::more(LiveStudioWorkspace& ws, QVBoxLayout* rows, const std::vector<QWidget*>& content)
{
    if (!ws.isAdvanced())
        return;
    const ZqColors& c = ZqColors::of(&ws);
    rows->addWidget(StudioRows::section(c, QStringLiteral("More")));
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("studioMore"));
    box->setAttribute(Qt::WA_StyledBackground);
    // The selector by object name keeps the border on the box; a bare rule would also reach the
    // widgets inside it.
    box->setStyleSheet(QStringLiteral("#studioMore{border:1px solid %1;border-radius:6px;}").arg(ZqText::color(c.border).name()));
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(8, 6, 8, 6);
    for (QWidget* w : content)
        v->addWidget(w);
    rows->addWidget(box);
}

// Builds the list of views and the start motion, which are shown in any case, then the controls of
// the selected view. Callbacks capture ids by value because they run long after this call has
// returned.
void StudioViews::cameraProps(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    Json& asset = ws_.asset();
    rows->addWidget(StudioRows::section(c, QStringLiteral("Views")));
    const Json& views = viewsOf(asset);
    const QString start = StudioWorkspaceModel::text(asset, "startShot");
    for (std::size_t i = 0; i < views.size(); ++i) {
        const QString id = StudioWorkspaceModel::text(views[i], "id");
        QLabel* flag = nullptr;
        if (id == start) {
            flag = new QLabel(QStringLiteral("flag"));
            QFont ff(iconFontFamily());
            ff.setPixelSize(14);
            flag->setFont(ff);
            QPalette fp = flag->palette();
            fp.setColor(QPalette::WindowText, ZqText::color(c.amber));
            flag->setPalette(fp);
        }
        auto* row = StudioRows::listRow(c, QStringLiteral("videocam"), rowLabel(int(i), StudioWorkspaceModel::text(views[i], "name", id)),
                                        [this, id] { goView(id); }, ws_.model().sel == Sel::View && ws_.model().selId == id, flag);
        row->setObjectName(QStringLiteral("viewRow_") + id);
        rows->addWidget(row);
    }
    rows->addWidget(StudioRows::section(c, QStringLiteral("When the studio starts")));
    // "None" has an empty id. A document without "startMotion" also reads as empty and so matches
    // this entry.
    StudioRows::Items motions = {{QString(), QStringLiteral("None")}};
    const Json motionList = asset.value("motions", Json::array());
    if (motionList.is_array())
        for (const Json& m : motionList) {
            const QString mid = StudioWorkspaceModel::text(m, "id");
            motions.push_back({mid, StudioWorkspaceModel::text(m, "name", mid)});
        }
    rows->addWidget(StudioRows::dropdown(c, QStringLiteral("Start motion"), StudioWorkspaceModel::text(asset, "startMotion"), motions,
                                         [this](const QVariant& v) {
                                             const std::string id = v.toString().toStdString();
                                             ws_.edit([this, id] { ws_.asset()["startMotion"] = id; }, {}, true);
                                         }));

    // Empty unless a view is selected, so the id of a light or a slot is not looked up among the
    // views.
    const QString selId = ws_.model().sel == Sel::View ? ws_.model().selId : QString();
    const int index = viewIndex(asset, selId);
    if (index < 0)
        return;
    const Json& view = views[std::size_t(index)];
    rows->addWidget(StudioRows::section(c, StudioWorkspaceModel::text(view, "name", QStringLiteral("View"))));
    // Each control finds its view again by id: an undo may have changed the list.
    auto withView = [this, selId](const std::function<void(Json&)>& change) {
        // Returns a function for ws_.edit() that does its lookup when it runs. If the view has
        // gone by then, the change is skipped.
        return [this, selId, change] {
            const int i = viewIndex(ws_.asset(), selId);
            if (i >= 0)
                change(ws_.asset()["shots"][std::size_t(i)]);
        };
    };
    auto* name = new StudioTextBox(c, StudioWorkspaceModel::text(view, "name"), [this, withView](const QString& t) {
        const std::string trimmed = t.trimmed().toStdString();
        ws_.edit(withView([trimmed](Json& v) { v["name"] = trimmed; }));
    });
    rows->addWidget(StudioRows::field(c, QStringLiteral("Name"), name));
    // Stored in milliseconds and shown in seconds: 1500 appears as 1.5.
    const double seconds = StudioWorkspaceModel::numberOr(view, "moveMs", 1500) / 1000.0;
    QWidget* move = StudioRows::slider(c, QStringLiteral("Move time (s)"), [this, withView, selId](double s) {
        // Rounded, since a decimal fraction times 1000 can land just below the whole number and
        // would lose a millisecond if cut off.
        const auto ms = std::llround(s * 1000);
        ws_.edit(withView([ms](Json& v) { v["moveMs"] = ms; }), QStringLiteral("mt.") + selId);
    }, seconds, 0, 10);
    rows->addWidget(move);
    rows->addWidget(StudioRows::toggle(c, QStringLiteral("Gentle float"), view.value("float", false) == true, [this, withView](bool on) {
        ws_.edit(withView([on](Json& v) { v["float"] = on; }));
    }));
    rows->addWidget(StudioRows::toggle(c, QStringLiteral("Start view"), start == selId, [this, selId](bool on) {
        // Switching off does not leave the start empty but names the view "wide", the id that
        // frontOf() in the model also falls back to.
        const std::string id = on ? selId.toStdString() : std::string("wide");
        ws_.edit([this, id] { ws_.asset()["startShot"] = id; }, {}, true);
    }));
    rows->addWidget(StudioRows::button(c, QStringLiteral("Update to this camera"), QStringLiteral("photo_camera"), [this, withView, selId] {
        // The pose shown at this moment, also while the camera still eases.
        const Json pose = ws_.model().cur.pose();
        ws_.edit(withView([pose](Json& v) {
            v["pos"] = pose["pos"];
            v["target"] = pose["target"];
            v["fov"] = pose["fov"];
        }));
        // The edit changes only the pose, so the picture has to be taken anew. The view keeps its
        // old thumbnail until then.
        grabThumb(selId);
    }));
    rows->addWidget(StudioRows::button(c, QStringLiteral("Delete"), QStringLiteral("delete"), [this, selId] { deleteView(selId); }, true));
    // Changes the live camera only; the stored view gets the new lens through "Update to this
    // camera". Starting from the goal keeps a move that is still easing, and setGoal() limits the
    // lens to 10 to 100.
    auto* lens = StudioRows::num(c, QStringLiteral("Lens"), [this](double fov) {
        StudioCam cam = ws_.model().goal;
        cam.fov = fov;
        ws_.model().setGoal(cam);
    }, ws_.model().goal.fov, {1, 10, 100, 0});
    more(ws_, rows, {lens});

    // Between rebuilds the controls follow the view (undo, redo, the camera).
    ws_.addRefresher([this, selId, name, move, lens] {
        // Runs with plain pointers to the panel's widgets, so it must not be called once they are
        // destroyed.
        const int i = viewIndex(ws_.asset(), selId);
        if (i < 0)
            return;
        const Json& v = ws_.asset()["shots"][std::size_t(i)];
        name->setValue(StudioWorkspaceModel::text(v, "name"));
        const double secs = StudioWorkspaceModel::numberOr(v, "moveMs", 1500) / 1000.0;
        if (auto* n = move->findChild<StudioNum*>())
            n->setValue(secs);
        // A slider held by the user is left alone, or it would jump under the pointer. Its
        // position is the share of 10 seconds: 2.5 seconds is a quarter of the steps, and 12
        // seconds stops at the end while the number box gets 12.
        if (auto* s = move->findChild<QSlider*>(); s && !s->isSliderDown())
            s->setValue(int(std::lround(std::clamp(secs, 0.0, 10.0) / 10.0 * StudioRows::kSliderSteps)));
        // Shows the goal, so the number does not run through each step of an ease.
        if (auto* n = lens->findChild<StudioNum*>())
            n->setValue(ws_.model().goal.fov);
    });
}
