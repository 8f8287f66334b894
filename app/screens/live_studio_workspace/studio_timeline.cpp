/*
 * Runs the motion timeline of the workspace: a header with the motion controls, a column of track
 * labels and two painted areas with the keys. The chosen motion, the selected key and the playhead
 * live in the workspace's model, and edits of a motion go through ws_.edit. install() creates the
 * header and body that rebuild() fills, so it has to come first. Mouse input in a track area
 * becomes scrub, dragKey, keyMenu or zoom calls. The key menu and the quick motion prompt are
 * coroutines, so they check after each wait that the timeline still exists.
 */
#include "app/screens/live_studio_workspace/studio_timeline.h"

#include "app/screens/live_studio_workspace/live_studio_workspace.h"
#include "app/screens/live_studio_workspace/studio_motion.h"
#include "app/screens/live_studio_workspace/studio_num.h"
#include "app/screens/live_studio_workspace/studio_ruler_painter.h"
#include "app/screens/live_studio_workspace/studio_rows.h"
#include "app/screens/live_studio_workspace/studio_text_box.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_dialog.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_text.h"

#include <qcoro/qcorosignal.h>

#include <QComboBox>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <cmath>

namespace {

// Plain labels of the timeline take the colour set's ink: the workspace paints its own
// ground, light or dark, under them.
QLabel* timelineInk(QLabel* label, std::uint32_t argb)
{
    // The palette is copied, changed and set back, so the label's other colours stay. Returning
    // the label lets callers wrap a new one in place.
    QPalette p = label->palette();
    p.setColor(QPalette::WindowText, ZqText::color(argb));
    label->setPalette(p);
    return label;
}

} // namespace

namespace {

using Json = nlohmann::ordered_json;
using Sel = StudioWorkspaceModel::Sel;

// Painting, hit testing and the label column share these two heights. A row height written out
// anywhere else would let the labels drift away from their tracks.
constexpr int kRulerH = 20;
constexpr int kRowH = 22;

// Rounds a time to one decimal, the grid on which new keys are placed: 1.26 becomes 1.3.
double tenth(double t)
{
    return std::round(t * 10.0) / 10.0;
}

QString tlText(const Json& o, const char* k, const QString& fallback = {})
{
    return StudioWorkspaceModel::text(o, k, fallback);
}

// Where a dragged or edited key went after its track was sorted again.
int indexAfterSort(const Json& keys, const Json& moved)
{
    // Keys are compared as whole JSON values, so the caller passes a copy taken after its change
    // and before the sort. Of two identical keys the first is returned, and both hold the same
    // data. No match gives -1.
    for (std::size_t i = 0; i < keys.size(); ++i)
        if (keys[i] == moved)
            return int(i);
    return -1;
}

} // namespace

// A time area: the ruler (in the pinned area only), its rows with their key diamonds
// and the playhead, painted in one widget. The pinned area holds the ruler and the first
// track (the camera); the scrolled one the tracks after it.
class StudioTrackArea : public QWidget {
public:
    StudioTrackArea(StudioTimeline& tl, LiveStudioWorkspace& ws, bool pinned) : tl_(tl), ws_(ws), pinned_(pinned)
    {
        // Without tracking, Qt sends move events only while a button is held, and the cursor could
        // not change when the pointer merely passes over a key.
        setMouseTracking(true);
    }

    void relayout()
    {
        // The area covers the longer of the stored length and what motionLength reports, plus one
        // spare second so that the end is not flush with the edge. With a length of 5 and a
        // motionLength of 7, seconds_ is 8 and the width at 40 pixels per second is 320. Without a
        // motion it covers 5 + 1 seconds.
        const Json* m = ws_.model().motion();
        const double shown = m ? std::max(StudioMotion::num(*m, "length", 5.0), StudioMotion::motionLength(*m)) : 5.0;
        seconds_ = shown + 1;
        setFixedSize(int(tl_.pxPerSec() * seconds_), int(rows().size()) * kRowH + rulerH());
        update();
    }

    // The tracks this area shows, in order.
    std::vector<std::pair<QString, QString>> rows() const
    {
        auto all = tl_.tracks();
        // The split depends on the order of tracks(): its first entry belongs to the pinned area
        // and the rest to the scrolled one. With two lights there are four tracks, one pinned and
        // three scrolled. The minimum keeps the split valid for an empty list.
        const std::size_t pinnedRows = std::min<std::size_t>(1, all.size());
        if (pinned_)
            all.resize(pinnedRows);
        else
            all.erase(all.begin(), all.begin() + std::ptrdiff_t(pinnedRows));
        return all;
    }

    // The key under a point: track and index, or nothing.
    std::optional<std::pair<QString, int>> keyAt(QPointF p) const
    {
        Json* m = ws_.model().motion();
        // The height test comes before the division because int() cuts towards zero: a point just
        // above the first row would otherwise count as row 0.
        if (!m || p.y() < rulerH())
            return std::nullopt;
        const auto tracks = rows();
        // In the pinned area y = 30 gives (30 - 20) / 22, which is row 0, while y = 45 gives row
        // 1, which that area does not have. The range check below turns the second case into no
        // hit.
        const int row = int((p.y() - rulerH()) / kRowH);
        if (row < 0 || row >= int(tracks.size()))
            return std::nullopt;
        const Json& keys = StudioMotion::keysOf(*m, tracks[std::size_t(row)].first.toStdString());
        for (std::size_t i = 0; i < keys.size(); ++i) {
            const double x = StudioMotion::num(keys[i], "t", 0.0) * tl_.pxPerSec();
            // A key can be caught within 7 pixels to either side of its centre. Where keys stand
            // closer together than that, the one with the lower index is returned.
            if (std::abs(p.x() - x) <= 7)
                return std::make_pair(tracks[std::size_t(row)].first, int(i));
        }
        return std::nullopt;
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const ZqColors& c = ZqColors::of(this);
        if (pinned_) {
            // This ruler serves only as a painter: it is never shown, and a new one is set up for
            // each paint of the pinned area.
            StudioRulerPainter ruler(c);
            // Takes off the spare second that relayout() added, so the labels end with the motion
            // and not with the edge of the area.
            ruler.setScale(tl_.pxPerSec(), seconds_ - 1);
            ruler.paint(p, QSizeF(width(), kRulerH));
        }
        const auto tracks = rows();
        Json* m = ws_.model().motion();
        const auto& model = ws_.model();
        for (std::size_t r = 0; r < tracks.size(); ++r) {
            const int top = rulerH() + int(r) * kRowH;
            p.setPen(QPen(ZqText::color(c.border), 1));
            p.drawLine(0, top + kRowH - 1, width(), top + kRowH - 1);
            if (!m)
                continue;
            const Json& keys = StudioMotion::keysOf(*m, tracks[r].first.toStdString());
            for (std::size_t i = 0; i < keys.size(); ++i) {
                const bool selected = model.sel == Sel::Key && model.keyTrack == tracks[r].first && model.keyIndex == int(i);
                const int ease = int(StudioMotion::num(keys[i], "ease", 0));
                // Selection wins over the ease colours. Otherwise ease 2 is muted, ease 1 is green
                // and any other value takes the text colour.
                const QColor fill = ZqText::color(selected ? c.amber : ease == 2 ? c.textMuted : ease == 1 ? c.green : c.text);
                const double x = StudioMotion::num(keys[i], "t", 0.0) * tl_.pxPerSec();
                p.save();
                // The origin moves to the middle of the diamond, 9.5 pixels below the top of the
                // row, so that rotating and drawing work around its centre. save() and restore()
                // keep this shift from adding up from key to key.
                p.translate(x, top + 4 + 5.5);
                p.rotate(45);
                p.setPen(QPen(QColor(0, 0, 0, 138), 1));
                p.setBrush(fill);
                // Turned by 45 degrees, a square is as wide as its diagonal. A side of 11 /
                // 1.4142, about 7.8, therefore gives a diamond 11 pixels across, which fills 4 to
                // 15 of the 22 pixel row.
                p.drawRect(QRectF(-5.5 / 1.4142, -5.5 / 1.4142, 11 / 1.4142, 11 / 1.4142));
                p.restore();
            }
        }
        // Drawn last so that it lies over keys and row lines. The 2 pixel bar starts one pixel to
        // the left, which centres it on the playhead's time. Both areas draw it, and together they
        // show one unbroken line.
        p.fillRect(QRectF(model.playhead * tl_.pxPerSec() - 1, 0, 2, height()), ZqText::color(c.red));
    }

    void mousePressEvent(QMouseEvent* e) override
    {
        const QPointF pos = e->position();
        lastX_ = pos.x();
        // Only the pinned area has a ruler. In the scrolled one rulerH() is 0, so a press inside
        // it goes on to the key test.
        if (pos.y() < rulerH()) {
            scrubbing_ = true;
            ws_.model().scrub(pos.x() / tl_.pxPerSec());
            ws_.rebuildNow();
            return;
        }
        const auto key = keyAt(pos);
        if (!key)
            return;
        // Leaves before dragging_ is set, so a right click opens the menu without starting a drag
        // or changing the selection.
        if (e->button() == Qt::RightButton) {
            tl_.keyMenu(key->first, key->second);
            return;
        }
        dragging_ = key;
        const Json& keys = StudioMotion::keysOf(*ws_.model().motion(), key->first.toStdString());
        // keyProps() and paintEvent() find the selected key through these two fields, so they are
        // set before the selection changes and the workspace rebuilds.
        ws_.model().keyTrack = key->first;
        ws_.model().keyIndex = key->second;
        ws_.select(Sel::Key, QString());
        // The playhead jumps to the pressed key, so the view shows the moment that is about to be
        // moved.
        ws_.model().scrub(StudioMotion::num(keys[std::size_t(key->second)], "t", 0.0));
        ws_.rebuildNow();
    }
    void mouseMoveEvent(QMouseEvent* e) override
    {
        const QPointF pos = e->position();
        if (!(e->buttons() & Qt::LeftButton)) {
            setCursor(keyAt(pos) ? Qt::SizeHorCursor : Qt::ArrowCursor);
            return;
        }
        // Drags work with the step since the last mouse event, not with the distance from the
        // press, so lastX_ has to be updated on every move with the button held.
        const double dx = pos.x() - lastX_;
        lastX_ = pos.x();
        if (scrubbing_) {
            ws_.model().scrub(pos.x() / tl_.pxPerSec());
            ws_.rebuildNow();
        } else if (dragging_) {
            // The track comes from the press, but the index comes from the model: dragKey()
            // updates it there when the key passes a neighbour, while the index in dragging_ stays
            // as it was at the press.
            tl_.dragKey(dragging_->first, ws_.model().keyIndex, dx, e->modifiers() & Qt::ShiftModifier);
        }
    }
    void mouseReleaseEvent(QMouseEvent*) override
    {
        scrubbing_ = false;
        dragging_.reset();
    }
    void wheelEvent(QWheelEvent* e) override
    {
        // An ignored wheel event goes on to the parent, which lets the scroll area scroll as
        // usual. Only Ctrl with the wheel zooms.
        if (!(e->modifiers() & Qt::ControlModifier)) {
            e->ignore();
            return;
        }
        // Pixel steps are used where the device reports them; otherwise a wheel notch of 120
        // counts as 100. The sign is turned round, so a notch away from the user gives -100, which
        // zoom() takes as zooming in.
        const double dy = e->pixelDelta().isNull() ? -e->angleDelta().y() * 100.0 / 120.0 : -e->pixelDelta().y();
        tl_.zoom(dy);
        e->accept();
    }

private:
    int rulerH() const { return pinned_ ? kRulerH : 0; }

    // Plain references that the area does not own; the timeline and the workspace have to outlive
    // it.
    StudioTimeline& tl_;
    LiveStudioWorkspace& ws_;
    bool pinned_ = false;
    // The time covered by the width, including the spare second from relayout().
    double seconds_ = 6;
    double lastX_ = 0;
    bool scrubbing_ = false;
    // Set from a left press on a key until the release. While it is empty, moves with the button
    // held change no key.
    std::optional<std::pair<QString, int>> dragging_;
};

// The tracks' scroll area with a band at its top for the pinned area: the band follows the
// horizontal scroll and stays while the tracks below it scroll up and down.
class StudioTrackScroll : public QScrollArea {
public:
    explicit StudioTrackScroll(int band) : band_(band), clip_(new QWidget(this))
    {
        // Keeps a strip free above the viewport. The pinned area sits there, outside the scrolled
        // content, which is why vertical scrolling does not move it.
        setViewportMargins(0, band_, 0, 0);
        QObject::connect(horizontalScrollBar(), &QScrollBar::valueChanged, clip_, [this](int x) {
            if (pinned_)
                pinned_->move(-x, 0);
        });
    }

    void setPinned(QWidget* pinned)
    {
        // The clip widget becomes the parent and owner of the pinned area and cuts off what
        // reaches past the band. The first move takes over the current scroll position, since
        // valueChanged reports only later changes.
        pinned_ = pinned;
        pinned_->setParent(clip_);
        pinned_->move(-horizontalScrollBar()->value(), 0);
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QScrollArea::resizeEvent(e);
        // The band is placed directly above the viewport and given the same width, so it ends
        // where the tracks end and does not cover the vertical scroll bar. The base class runs
        // first because it settles the viewport's geometry.
        const QRect view = viewport()->geometry();
        clip_->setGeometry(view.x(), view.y() - band_, view.width(), band_);
    }

private:
    int band_ = 0;
    QWidget* clip_ = nullptr;
    QWidget* pinned_ = nullptr;
};

StudioTimeline::StudioTimeline(LiveStudioWorkspace& ws) : ws_(ws) {}

// A menu or dialog may still be waiting. Its coroutine holds a share of this flag, so it can read
// it after the timeline is gone and stop before touching any member.
StudioTimeline::~StudioTimeline()
{
    *alive_ = false;
}

void StudioTimeline::install()
{
    QWidget* slot = ws_.timelineSlot();
    auto* v = new QVBoxLayout(slot);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    header_ = new QWidget;
    header_->setFixedHeight(40);
    body_ = new QWidget;
    v->addWidget(header_);
    v->addWidget(body_, 1);
    // The same rebuild serves edits and playback. That is affordable because rebuild() creates
    // controls only when shape() changes and otherwise just refreshes values.
    ws_.addRebuildHook([this] { rebuild(); });
    ws_.addPlaybackHook([this] { rebuild(); });
    ws_.setKeyPanel([this](QVBoxLayout* rows) { keyProps(rows); }, [this] { return shape(); });
}

std::vector<std::pair<QString, QString>> StudioTimeline::tracks() const
{
    // The ids double as the names under which keys are stored and looked up. The camera must stay
    // first, since the pinned area and buildTracks() both take the first entry as the fixed row.
    std::vector<std::pair<QString, QString>> out = {{QStringLiteral("cam"), QStringLiteral("Camera")},
                                                    {QStringLiteral("glow"), QStringLiteral("Glow")}};
    const Json lights = ws_.model().asset.value("lights", Json::array());
    if (lights.is_array())
        for (const Json& l : lights)
            out.emplace_back(tlText(l, "id"), tlText(l, "name", QStringLiteral("Light")));
    return out;
}

QString StudioTimeline::trackLabel(const QString& track) const
{
    for (const auto& [id, label] : tracks())
        if (id == track)
            return label;
    // Reached when the id is not among the current tracks, for example when the selected key
    // belongs to a light that is no longer in the asset.
    return QStringLiteral("Light");
}

// The result points into the asset itself, so it is good only until the asset changes. Null means
// that no shot has this id or that there is no shot list.
const StudioTimeline::Json* StudioTimeline::shotById(const QString& id) const
{
    const auto& asset = ws_.model().asset;
    if (!asset.contains("shots") || !asset["shots"].is_array())
        return nullptr;
    for (const Json& v : asset["shots"])
        if (tlText(v, "id") == id)
            return &v;
    return nullptr;
}

QString StudioTimeline::shape() const
{
    // A text fingerprint of what the header and the label column are made from. Anything that
    // adds, removes or renames a control there must be part of it, or the old controls stay.
    // Values that change often, such as the playhead and key times, are left out so that they do
    // not rebuild everything.
    QString s = ws_.model().motionId + QLatin1Char('|') + QString::number(ws_.model().playing) + QLatin1Char('|')
                + QString::number(ws_.isAdvanced());
    const Json motions = ws_.model().asset.value("motions", Json::array());
    if (motions.is_array())
        for (const Json& m : motions)
            s += tlText(m, "id") + QLatin1Char('=') + tlText(m, "name") + QLatin1Char(';');
    for (const auto& [id, label] : tracks())
        s += id + label;
    s += QString::number(ws_.model().asset.value("shots", Json::array()).size());
    return s;
}

void StudioTimeline::rebuild()
{
    // The header and the label column are built anew only when what they list changes;
    // values (playhead text, length, end mode, keys) follow on every change.
    const QString now = shape();
    if (now != shape_) {
        shape_ = now;
        const ZqColors& c = ZqColors::of(&ws_);
        // Old controls go later (a rebuild may run inside a click of one of them), but
        // leave the tree at once.
        delete header_->layout();
        // A widget accepts a new layout only once its old one is gone. Deleting a layout leaves
        // the widgets it arranged alive, so the loop below takes those away.
        delete body_->layout();
        for (QWidget* parent : {header_, body_})
            for (QWidget* w : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                w->hide();
                w->setParent(nullptr);
                w->deleteLater();
            }
        // These widgets are on their way out. The pointers must not be used again, and the end of
        // rebuild() skips the areas while they are null.
        area_ = nullptr;
        pinnedArea_ = nullptr;
        scroll_ = nullptr;

        auto* h = new QHBoxLayout(header_);
        h->setContentsMargins(10, 4, 10, 4);
        h->setSpacing(6);
        auto* caption = new QLabel(QStringLiteral("MOTION"));
        QPalette cp = caption->palette();
        cp.setColor(QPalette::WindowText, ZqText::color(c.textMuted));
        caption->setPalette(cp);
        h->addWidget(caption);
        auto* list = new QComboBox;
        list->setObjectName(QStringLiteral("motionList"));
        list->setFixedWidth(170);
        list->setPlaceholderText(QStringLiteral("No motion"));
        StudioRows::styleCombo(c, list);
        const Json motions = ws_.model().asset.value("motions", Json::array());
        // Stays -1 when no listed motion has the current id, and the box then shows its
        // placeholder text.
        int current = -1;
        if (motions.is_array())
            for (const Json& m : motions) {
                const QString id = tlText(m, "id");
                if (id == ws_.model().motionId)
                    current = list->count();
                // The id travels as item data because names may be missing or equal. A motion
                // without a name is listed by its id.
                list->addItem(tlText(m, "name", id), id);
            }
        list->setCurrentIndex(current);
        // activated is sent only when the user picks an entry, so setting the index from code does
        // not switch the motion.
        QObject::connect(list, &QComboBox::activated, list, [this, list](int i) { chooseMotion(list->itemData(i).toString()); });
        h->addWidget(list);
        auto* add = new QToolButton;
        add->setText(QStringLiteral("+"));
        add->setToolTip(QStringLiteral("New motion"));
        QObject::connect(add, &QToolButton::clicked, add, [this] { newMotion(); });
        h->addWidget(add);
        auto* quick = new ZqButton(QStringLiteral("Quick motion"));
        quick->setObjectName(QStringLiteral("quickMotion"));
        // A quick motion runs from one shot to another, so it needs two. The shot count is part of
        // shape(), which lets the button follow when shots come or go.
        quick->setEnabled(ws_.model().asset.value("shots", Json::array()).size() >= 2);
        QObject::connect(quick, &QAbstractButton::clicked, quick, [this] { quickMotion(); });
        h->addWidget(quick);

        Json* m = ws_.model().motion();
        if (m) {
            const bool playing = ws_.model().playing;
            auto* play = new QPushButton(playing ? QStringLiteral("Stop") : QStringLiteral("Play"));
            play->setObjectName(QStringLiteral("playMotion"));
            play->setStyleSheet(QStringLiteral("QPushButton{color:white;background:%1;border:none;border-radius:5px;padding:4px 12px;}")
                                    .arg(ZqText::color(playing ? c.redFill : c.greenFill).name()));
            // The rebuild that follows may replace this very button, since the playing state is
            // part of shape(). The deferred deletion above is what makes this possible inside its
            // own click.
            QObject::connect(play, &QPushButton::clicked, play, [this] {
                if (ws_.model().playing)
                    ws_.model().stopPlay();
                else
                    ws_.model().play();
                ws_.rebuildNow();
            });
            h->addWidget(play);
            auto* key = new ZqButton(QStringLiteral("Add camera key"));
            QObject::connect(key, &QAbstractButton::clicked, key, [this] { addKey(QStringLiteral("cam")); });
            h->addWidget(key);
            auto* head = timelineInk(new QLabel, c.text);
            head->setObjectName(QStringLiteral("playheadText"));
            h->addWidget(head);
            h->addStretch(1);
            // The stored value is held to 0..2 so that one of the three segments is chosen: a
            // stored 5 shows as 2. The stored value itself changes only when the user taps.
            auto* end = new ZqSegmented({{0, QStringLiteral("Stop")}, {1, QStringLiteral("Loop")}, {2, QStringLiteral("Back & forth")}},
                                        std::clamp(int(StudioMotion::num(*m, "end", 0)), 0, 2));
            end->setObjectName(QStringLiteral("endMode"));
            QObject::connect(end, &ZqSegmented::tapped, end, [this](const QVariant& v) {
                const int e = v.toInt();
                // The motion is looked up again here and not captured as a pointer. The tap comes
                // later, when the asset may have been changed and the old pointer could lead
                // nowhere.
                ws_.edit([this, e] {
                    if (Json* mm = ws_.model().motion())
                        (*mm)["end"] = e;
                });
            });
            h->addWidget(end);
            auto* length = new StudioNum(c, StudioMotion::num(*m, "length", 5.0), {0.5, 0.5, 600, 1}, [this](double l) {
                ws_.edit([this, l] {
                    if (Json* mm = ws_.model().motion())
                        (*mm)["length"] = l;
                }, QStringLiteral("mlen"));
            });
            length->setObjectName(QStringLiteral("motionLength"));
            length->setFixedWidth(80);
            h->addWidget(length);
            h->addWidget(timelineInk(new QLabel(QStringLiteral("s")), c.textMuted));
            if (ws_.isAdvanced()) {
                // This field is found in advanced mode only, which is why shape() includes that
                // flag. Changing the name changes shape() too, so the motion list shows the new
                // name after the next rebuild.
                auto* name = new StudioTextBox(c, tlText(*m, "name"), [this](const QString& t) {
                    const std::string trimmed = t.trimmed().toStdString();
                    ws_.edit([this, trimmed] {
                        if (Json* mm = ws_.model().motion())
                            (*mm)["name"] = trimmed;
                    });
                });
                name->setFixedWidth(120);
                h->addWidget(name);
            }
            auto* del = new QToolButton;
            del->setText(QStringLiteral("✕"));
            del->setToolTip(QStringLiteral("Delete motion"));
            del->setStyleSheet(QStringLiteral("QToolButton{color:%1;border:none;}").arg(ZqText::color(c.red).name()));
            QObject::connect(del, &QToolButton::clicked, del, [this] { deleteMotion(); });
            h->addWidget(del);
        }

        if (!m) {
            auto* bodyRow = new QHBoxLayout(body_);
            bodyRow->setContentsMargins(0, 0, 0, 0);
            auto* hint = timelineInk(new QLabel(QStringLiteral("Make a motion: New, or Quick motion between two views.")),
                                     c.textMuted);
            hint->setAlignment(Qt::AlignCenter);
            bodyRow->addWidget(hint);
        } else {
            buildTracks(c);
        }
    }
    // From here on the code runs on every rebuild. The controls are found by object name, and a
    // control that was not built, as happens without a motion, is simply skipped.
    if (auto* head = header_->findChild<QLabel*>(QStringLiteral("playheadText")))
        head->setText(QString::number(ws_.model().playhead, 'f', 1) + QStringLiteral(" s"));
    if (Json* m = ws_.model().motion()) {
        if (auto* length = header_->findChild<StudioNum*>(QStringLiteral("motionLength")))
            length->setValue(StudioMotion::num(*m, "length", 5.0));
        if (auto* end = header_->findChild<ZqSegmented*>(QStringLiteral("endMode")))
            end->setValue(std::clamp(int(StudioMotion::num(*m, "end", 0)), 0, 2));
    }
    // Runs even when shape() is unchanged, because a changed length or a key moved past the end
    // alters the width of both areas.
    if (pinnedArea_)
        pinnedArea_->relayout();
    if (area_)
        area_->relayout();
}

// A label row of the track column: the track's name and its "add a key" button.
QWidget* StudioTimeline::labelRow(const QString& track, const QString& label)
{
    auto* row = new QWidget;
    row->setFixedHeight(kRowH);
    auto* rh = new QHBoxLayout(row);
    rh->setContentsMargins(0, 0, 0, 0);
    auto* l = timelineInk(new QLabel(label), ZqColors::of(&ws_).text);
    // An ignored width lets a long track name be cut off instead of pushing the add button out of
    // the 120 pixel column.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    rh->addWidget(l, 1);
    auto* plus = new QToolButton;
    plus->setText(QStringLiteral("+"));
    plus->setToolTip(QStringLiteral("Add a key here"));
    plus->setAutoRaise(true);
    // The track id is captured by value, since the button lives on after this call has returned.
    QObject::connect(plus, &QToolButton::clicked, plus, [this, track] { addKey(track); });
    rh->addWidget(plus);
    return row;
}

// The ruler and the camera track stay at the top; more tracks than the strip holds scroll
// up and down under them, their labels with them.
void StudioTimeline::buildTracks(const ZqColors& c)
{
    auto* grid = new QGridLayout(body_);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(0);
    const auto all = tracks();

    auto* pinnedLabels = new QWidget;
    pinnedLabels->setObjectName(QStringLiteral("pinnedTrackLabels"));
    // 20 + 22 = 42 pixels, the same height as the band of the track scroll below. The two must
    // stay equal so that the camera label stands beside the camera row.
    pinnedLabels->setFixedSize(120, kRulerH + kRowH);
    auto* pv = new QVBoxLayout(pinnedLabels);
    // The top margin leaves the ruler's height empty, so the first label starts level with the
    // first track.
    pv->setContentsMargins(8, kRulerH, 4, 0);
    pv->setSpacing(0);
    if (!all.empty())
        pv->addWidget(labelRow(all.front().first, all.front().second));
    grid->addWidget(pinnedLabels, 0, 0);

    auto* pinnedTrack = new StudioTrackScroll(kRulerH + kRowH);
    scroll_ = pinnedTrack;
    scroll_->setObjectName(QStringLiteral("trackScroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    pinnedArea_ = new StudioTrackArea(*this, ws_, true);
    pinnedTrack->setPinned(pinnedArea_);
    area_ = new StudioTrackArea(*this, ws_, false);
    scroll_->setWidget(area_);

    auto* labels = new QWidget;
    labels->setObjectName(QStringLiteral("trackLabels"));
    labels->setFixedWidth(120);
    auto* lv = new QVBoxLayout(labels);
    lv->setContentsMargins(8, 0, 4, 0);
    lv->setSpacing(0);
    for (std::size_t i = 1; i < all.size(); ++i)
        lv->addWidget(labelRow(all[i].first, all[i].second));
    // The stretch takes up the extra scroll bar height set below, so the rows stay packed at the
    // top. With five tracks, the four rows here need 88 pixels plus that height.
    lv->addStretch(1);
    // The labels run one scroll bar longer so their bottom row lines up with the last track.
    labels->setFixedHeight(int(all.size() > 1 ? all.size() - 1 : 0) * kRowH
                           + scroll_->horizontalScrollBar()->sizeHint().height());
    auto* labelScroll = new QScrollArea;
    labelScroll->setFrameShape(QFrame::NoFrame);
    labelScroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labelScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    labelScroll->setFixedWidth(120);
    labelScroll->setWidget(labels);
    QScrollBar* tracksBar = scroll_->verticalScrollBar();
    QScrollBar* labelsBar = labelScroll->verticalScrollBar();
    // The two bars drive each other, so scrolling over the labels moves the tracks as well. This
    // does not loop, because setValue() sends no signal when the value is already the same.
    QObject::connect(tracksBar, &QScrollBar::valueChanged, labelsBar, &QScrollBar::setValue);
    QObject::connect(labelsBar, &QScrollBar::valueChanged, tracksBar, &QScrollBar::setValue);
    grid->addWidget(labelScroll, 1, 0);
    // The tracks span both grid rows, as their own band already holds the ruler and the camera
    // track. The labels need two cells, one fixed and one that scrolls.
    grid->addWidget(scroll_, 0, 1, 2, 1);
    grid->addWidget(StudioRows::stripArrow(c, scroll_), 0, 2, 2, 1);
    grid->setRowStretch(1, 1);
    grid->setColumnStretch(1, 1);
}

void StudioTimeline::chooseMotion(const QString& id)
{
    // Choosing a motion only changes the model and does not go through ws_.edit. The playhead
    // starts again at 0, since a time from the previous motion may lie past the end of this one.
    ws_.model().motionId = id;
    ws_.model().playhead = 0;
    ws_.model().scrub(0);
    ws_.rebuildNow();
}

void StudioTimeline::newMotion()
{
    // Indexing creates a null entry when the asset has no motions yet, and the check below turns
    // that, or any other non-array, into an empty list.
    Json& motions = ws_.asset()["motions"];
    if (!motions.is_array())
        motions = Json::array();
    std::vector<QString> ids;
    for (const Json& m : motions)
        ids.push_back(tlText(m, "id"));
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("motion"), ids);
    const int count = int(ids.size());
    ws_.edit([this, id, count] {
        Json m = Json::object();
        m["id"] = id.toStdString();
        // The number is the present count plus one, so with two motions the new one is called
        // Motion 3. Lookups go by the id, not by this name.
        m["name"] = QStringLiteral("Motion %1").arg(count + 1).toStdString();
        m["length"] = 5.0;
        m["end"] = 0;
        m["cam"] = Json::array();
        m["lights"] = Json::object();
        m["glow"] = Json::array();
        ws_.asset()["motions"].push_back(m);
        // The new motion becomes the current one inside the edit, and addKey() relies on that when
        // it starts without a motion.
        ws_.model().motionId = id;
        ws_.model().playhead = 0;
    });
}

void StudioTimeline::deleteMotion()
{
    const QString id = ws_.model().motionId;
    // The id is copied beforehand because the edit itself changes motionId. The list is rebuilt
    // from the motions with other ids and then put back as a whole.
    ws_.edit([this, id] {
        Json kept = Json::array();
        for (const Json& m : ws_.asset()["motions"])
            if (tlText(m, "id") != id)
                kept.push_back(m);
        ws_.asset()["motions"] = kept;
        // A start motion that names the deleted one is cleared, so the asset does not refer to a
        // motion it no longer has.
        if (tlText(ws_.asset(), "startMotion") == id)
            ws_.asset()["startMotion"] = "";
        // The first remaining motion takes over. With none left the id is empty, and the next
        // rebuild shows the hint in place of the tracks.
        ws_.model().motionId = kept.empty() ? QString() : tlText(kept[0], "id");
        ws_.model().playhead = 0;
    });
}

void StudioTimeline::addKey(const QString& track)
{
    // A key needs a motion to live in, so the first key creates one. The second check covers the
    // case that there is still none.
    if (!ws_.model().motion())
        newMotion();
    if (!ws_.model().motion())
        return;
    // The key goes to the nearest tenth of the playhead: at 2.34 seconds it is stored at 2.3.
    const double t = tenth(ws_.model().playhead);
    Json key = Json::object();
    key["t"] = t;
    const Json& asset = ws_.asset();
    if (track == QLatin1String("cam")) {
        // A camera key records the current camera pose. Glow and light keys instead start from the
        // values now set in the asset, with white as the colour where none is given.
        const Json pose = ws_.model().cur.pose();
        key["pos"] = pose["pos"];
        key["target"] = pose["target"];
        key["fov"] = pose["fov"];
        key["ease"] = 0;
    } else if (track == QLatin1String("glow")) {
        key["value"] = StudioMotion::num(asset, "glow", 1.0);
        key["color"] = 0xFFFFFFFFu;
    } else {
        const Json* light = ws_.model().lightById(track);
        if (!light)
            return;
        key["value"] = StudioMotion::num(*light, "intensity", 1.0);
        key["color"] = light->contains("color") && (*light)["color"].is_number() ? (*light)["color"] : Json(0xFFFFFFFFu);
    }
    int selectedIndex = -1;
    // The index comes back through a reference and is read right after the call, so this depends
    // on edit() running the function before it returns. The lambda is mutable because it changes
    // its own copy of the key.
    ws_.edit([this, track, key, t, &selectedIndex]() mutable {
        Json* m = ws_.model().motion();
        Json& keys = StudioMotion::trackKeys(*m, track.toStdString());
        bool replaced = false;
        // A key less than half a tenth away counts as the same moment and is replaced. At 1.3
        // seconds a key at 1.32 is overwritten, while one at 1.4 stays and the new key is added
        // beside it.
        for (Json& k : keys)
            if (std::abs(StudioMotion::num(k, "t", 0.0) - t) < 0.05) {
                // The replaced key's ease goes on: re-taking a key keeps how it moves on.
                key["ease"] = k.contains("ease") && k["ease"].is_number() ? k["ease"] : Json(0);
                k = key;
                replaced = true;
                break;
            }
        if (!replaced)
            keys.push_back(key);
        StudioMotion::sortKeys(keys);
        // A key past the end stretches the motion: with a length of 5 and a key at 6.2, the length
        // becomes 6.2. A key before the end leaves the length alone.
        if (StudioMotion::num(*m, "length", 5.0) < t)
            (*m)["length"] = t;
        // The place is searched for after the sort, since a key added at the back may end up
        // anywhere. The tolerance is the one used for replacing.
        for (std::size_t i = 0; i < keys.size(); ++i)
            if (std::abs(StudioMotion::num(keys[i], "t", 0.0) - t) < 0.05) {
                selectedIndex = int(i);
                break;
            }
    });
    ws_.select(Sel::Key, QString());
    ws_.model().keyTrack = track;
    ws_.model().keyIndex = selectedIndex;
    ws_.rebuildNow();
}

void StudioTimeline::deleteKey()
{
    Json* m = ws_.model().motion();
    const QString track = ws_.model().keyTrack;
    const int index = ws_.model().keyIndex;
    // The selection may be out of date, for instance after the track lost keys, so the index is
    // checked against the present list before anything is erased.
    if (!m || index < 0 || index >= int(StudioMotion::trackKeys(*m, track.toStdString()).size()))
        return;
    ws_.edit([this, track, index] {
        Json& keys = StudioMotion::trackKeys(*ws_.model().motion(), track.toStdString());
        keys.erase(keys.begin() + index);
    });
    // After the erase the same index would mean the following key, so the selection is dropped.
    ws_.select(Sel::None);
}

void StudioTimeline::dragKey(const QString& track, int index, double dx, bool fine)
{
    Json* m = ws_.model().motion();
    if (!m || index < 0 || index >= int(StudioMotion::trackKeys(*m, track.toStdString()).size()))
        return;
    // The edit reports the new place of the key through this reference, so edit() has to run its
    // function before it returns.
    int moved = index;
    ws_.edit([this, track, index, dx, fine, &moved] {
        Json& keys = StudioMotion::trackKeys(*ws_.model().motion(), track.toStdString());
        // dx is a pixel step, turned into seconds by the current zoom: 50 pixels at 40 per second
        // are 1.25 seconds. Times stop at 0.
        double t = std::max(StudioMotion::num(keys[std::size_t(index)], "t", 0.0) + dx / pxPerSec_, 0.0);
        if (!fine)
            t = tenth(t);
        keys[std::size_t(index)]["t"] = t;
        const Json key = keys[std::size_t(index)];
        StudioMotion::sortKeys(keys);
        // Sorting can carry the key past a neighbour. With keys at 1, 2 and 3 seconds, a fine drag
        // of the first by 1.25 seconds puts it at 2.25, which is index 1. The model gets that
        // index, so the next mouse step moves the same key.
        moved = indexAfterSort(keys, key);
    }, QStringLiteral("kdrag.") + track);
    ws_.model().keyTrack = track;
    ws_.model().keyIndex = moved;
    ws_.rebuildNow();
}

void StudioTimeline::zoom(double dy)
{
    // Each step multiplies the scale, so zooming feels even at every size. A dy of -100 turns 40
    // pixels per second into about 44.2, and the limits are 20 and 300.
    pxPerSec_ = std::clamp(pxPerSec_ * std::pow(0.999, dy), 20.0, 300.0);
    if (area_)
        area_->relayout();
}

// The track is taken by value because the coroutine goes on after its caller has returned, when a
// reference to the caller's string would be dead.
QCoro::Task<void> StudioTimeline::keyMenu(QString track, int index)
{
    // This copy lives in the coroutine and outlasts the timeline. After the wait it has to be
    // tested first, since ws_ can be reached only through a timeline that still exists.
    const std::shared_ptr<bool> alive = alive_;
    // A prompt function that has been set takes the place of the menu. Its answers have to use the
    // same codes as askKeyMenu().
    auto asked = keyMenuPrompt_ ? keyMenuPrompt_(track == QLatin1String("cam")) : askKeyMenu(track == QLatin1String("cam"));
    const auto answer = co_await asked;
    // The key is found again: an undo or a delete may have taken it meanwhile.
    if (!*alive || ws_.isClosed() || !answer)
        co_return;
    Json* m = ws_.model().motion();
    if (!m || index < 0 || index >= int(StudioMotion::trackKeys(*m, track.toStdString()).size()))
        co_return;
    if (*answer == QLatin1String("del")) {
        ws_.edit([this, track, index] {
            Json& keys = StudioMotion::trackKeys(*ws_.model().motion(), track.toStdString());
            keys.erase(keys.begin() + index);
        });
        ws_.select(Sel::None);
    } else if (answer->startsWith(QLatin1Char('s'))) {
        // The answer is the letter s followed by the ease number, so s2 stores ease 2.
        const int ease = answer->mid(1).toInt();
        ws_.edit([this, track, index, ease] {
            StudioMotion::trackKeys(*ws_.model().motion(), track.toStdString())[std::size_t(index)]["ease"] = ease;
        });
    }
}

QCoro::Task<std::optional<QString>> StudioTimeline::askKeyMenu(bool camera)
{
    QPointer<QMenu> menu = new QMenu(&ws_);
    // The menu deletes itself once closed, which is why it is held through a QPointer and not
    // freed here.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Only camera keys offer a choice of ease; for glow and light keys the menu holds just Delete.
    if (camera) {
        menu->addAction(QStringLiteral("Smooth"))->setData(QStringLiteral("s0"));
        menu->addAction(QStringLiteral("Straight"))->setData(QStringLiteral("s1"));
        menu->addAction(QStringLiteral("Hold (jump)"))->setData(QStringLiteral("s2"));
    }
    menu->addAction(QStringLiteral("Delete"))->setData(QStringLiteral("del"));
    std::optional<QString> chosen;
    QObject::connect(menu, &QMenu::triggered, menu, [&chosen](QAction* a) { chosen = a->data().toString(); });
    menu->popup(QCursor::pos());
    co_await qCoro(menu.data(), &QMenu::aboutToHide);
    co_return chosen;
}

QCoro::Task<std::optional<StudioTimeline::QuickAnswer>> StudioTimeline::askQuick()
{
    const ZqColors& c = ZqColors::of(&ws_);
    auto* d = new ZqDialog(QStringLiteral("Quick motion"));
    auto* body = new QWidget;
    auto* v = new QVBoxLayout(body);
    auto* from = new QComboBox;
    auto* to = new QComboBox;
    for (QComboBox* combo : {from, to})
        StudioRows::styleCombo(c, combo);
    for (const Json& s : ws_.asset()["shots"]) {
        from->addItem(tlText(s, "name", tlText(s, "id")), tlText(s, "id"));
        to->addItem(tlText(s, "name", tlText(s, "id")), tlText(s, "id"));
    }
    // The first two shots are preselected, so Make works without further choices. quickMotion()
    // has checked beforehand that there are at least two.
    from->setCurrentIndex(0);
    to->setCurrentIndex(1);
    double seconds = 3.0;
    // The callback writes into a local of this coroutine, which stays alive while the dialog is
    // awaited. The start value 3.0 must match the one shown in the field.
    auto* secs = new StudioNum(c, 3.0, {0.5, 0.5, 60, 1}, [&seconds](double s) { seconds = s; });
    auto dlgRow = [&](const QString& label, QWidget* control) {
        auto* row = new QWidget;
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        auto* l = timelineInk(new QLabel(label), c.text);
        l->setFixedWidth(80);
        control->setFixedWidth(220);
        h->addWidget(l);
        h->addWidget(control);
        v->addWidget(row);
    };
    dlgRow(QStringLiteral("From"), from);
    dlgRow(QStringLiteral("To"), to);
    dlgRow(QStringLiteral("Seconds"), secs);
    d->setBody(body);
    auto* cancel = new ZqButton(QStringLiteral("Cancel"));
    // An invalid QVariant stands for cancelling. Make closes with a valid one, and the check after
    // the wait tells the two apart.
    QObject::connect(cancel, &QAbstractButton::clicked, d, [d] { d->close(QVariant()); });
    auto* make = new ZqButton(QStringLiteral("Make"));
    make->setPrimary(true);
    QObject::connect(make, &QAbstractButton::clicked, d, [d] { d->close(QVariant(true)); });
    d->addAction(cancel);
    d->addAction(make);
    // The combo boxes sit inside the dialog and may be gone when the wait ends, so they are read
    // through guarded pointers. If either is missing, the result is the same as for Cancel.
    QPointer<QComboBox> f(from), t(to);
    auto shown = ZqDialog::run(&ws_, d);
    const auto result = co_await shown;
    if (!result || !result->isValid() || !f || !t)
        co_return std::nullopt;
    co_return QuickAnswer{f->currentData().toString(), t->currentData().toString(), seconds};
}

QCoro::Task<void> StudioTimeline::quickMotion()
{
    // Asked here as well as on the button, so the prompt can count on two shots whichever way this
    // is called.
    if (ws_.asset().value("shots", Json::array()).size() < 2)
        co_return;
    const std::shared_ptr<bool> alive = alive_;
    auto asked = quickPrompt_ ? quickPrompt_() : askQuick();
    const auto answer = co_await asked;
    if (!*alive || ws_.isClosed() || !answer)
        co_return;
    // The shots are looked up by id only after the wait, as the asset may have changed while the
    // prompt was open. If either one is gone, nothing is made.
    const Json* from = shotById(answer->from);
    const Json* to = shotById(answer->to);
    if (!from || !to)
        co_return;
    // Copies the view's values into a new key, so the motion is complete before the edit changes
    // the asset that from and to point into. A view without a position or target gets 0, 0, 0, and
    // one without fov gets 40.
    auto keyOf = [](const Json& view, double t) {
        Json k = Json::object();
        k["t"] = t;
        k["pos"] = view.value("pos", Json::array({0, 0, 0}));
        k["target"] = view.value("target", Json::array({0, 0, 0}));
        k["fov"] = StudioMotion::num(view, "fov", 40.0);
        k["ease"] = 0;
        return k;
    };
    std::vector<QString> ids;
    for (const Json& m : ws_.asset().value("motions", Json::array()))
        ids.push_back(tlText(m, "id"));
    const QString id = LiveStudioWorkspace::newId(QStringLiteral("motion"), ids);
    Json motion = Json::object();
    motion["id"] = id.toStdString();
    motion["name"] = (tlText(*from, "name") + QStringLiteral(" to ") + tlText(*to, "name")).toStdString();
    motion["length"] = answer->seconds;
    motion["end"] = 0;
    // The two keys span the whole motion: an answer of 3 seconds puts the first shot at 0.0, the
    // second at 3.0 and sets the length to 3.
    motion["cam"] = Json::array({keyOf(*from, 0.0), keyOf(*to, answer->seconds)});
    motion["lights"] = Json::object();
    motion["glow"] = Json::array();
    ws_.edit([this, motion, id] {
        if (!ws_.asset()["motions"].is_array())
            ws_.asset()["motions"] = Json::array();
        ws_.asset()["motions"].push_back(motion);
        ws_.model().motionId = id;
        ws_.model().playhead = 0;
    });
    ws_.model().scrub(0);
}

void StudioTimeline::keyProps(QVBoxLayout* rows)
{
    const ZqColors& c = ZqColors::of(&ws_);
    Json* m = ws_.model().motion();
    const QString track = ws_.model().keyTrack;
    const int index = ws_.model().keyIndex;
    // The selection can point at nothing, for example after the motion was switched or the key
    // removed, and then only the hint is shown.
    if (!m || index < 0 || index >= int(StudioMotion::keysOf(*m, track.toStdString()).size())) {
        rows->addWidget(timelineInk(new QLabel(QStringLiteral("Nothing selected")), c.textMuted));
        return;
    }
    // A copy that supplies the starting values of the controls. Later changes do not go through it
    // but look the key up in the motion again.
    const Json key = StudioMotion::keysOf(*m, track.toStdString())[std::size_t(index)];
    rows->addWidget(StudioRows::section(c, trackLabel(track) + QStringLiteral(" key")));
    // Each change finds the key again by the selection, which follows every reorder.
    auto change = [this](const std::function<void(Json&)>& f, const QString& mergeKey = {}) {
        ws_.edit([this, f] {
            Json* mm = ws_.model().motion();
            if (!mm)
                return;
            Json& keys = StudioMotion::trackKeys(*mm, ws_.model().keyTrack.toStdString());
            if (ws_.model().keyIndex >= 0 && ws_.model().keyIndex < int(keys.size()))
                f(keys[std::size_t(ws_.model().keyIndex)]);
        }, mergeKey);
    };
    // Time has its own edit instead of using change, because a new time can reorder the track.
    // With keys at 1, 2 and 3 seconds, setting the first to 2.5 makes it index 1, and the
    // selection has to follow.
    auto* time = StudioRows::num(c, QStringLiteral("Time (s)"), [this, track](double t) {
        int moved = -1;
        ws_.edit([this, track, t, &moved] {
            Json& keys = StudioMotion::trackKeys(*ws_.model().motion(), track.toStdString());
            const int i = ws_.model().keyIndex;
            if (i < 0 || i >= int(keys.size()))
                return;
            keys[std::size_t(i)]["t"] = tenth(t);
            const Json k = keys[std::size_t(i)];
            StudioMotion::sortKeys(keys);
            moved = indexAfterSort(keys, k);
        }, QStringLiteral("kt"));
        // Still -1 if the edit found no key at the selected index, and the selection is then left
        // as it is.
        if (moved >= 0)
            ws_.model().keyIndex = moved;
        ws_.rebuildNow();
    }, StudioMotion::num(key, "t", 0.0), {0.1, 0, 600, 1});
    rows->addWidget(time);
    if (track == QLatin1String("cam")) {
        rows->addWidget(StudioRows::dropdown(c, QStringLiteral("To the next key"), int(StudioMotion::num(key, "ease", 0)),
                                             {{0, QStringLiteral("Smooth")}, {1, QStringLiteral("Straight")}, {2, QStringLiteral("Hold (jump)")}},
                                             [change](const QVariant& v) {
                                                 const int e = v.toInt();
                                                 change([e](Json& k) { k["ease"] = e; });
                                             }));
        rows->addWidget(StudioRows::button(c, QStringLiteral("Set to this camera"), QStringLiteral("photo_camera"), [this, change] {
            const Json pose = ws_.model().cur.pose();
            change([pose](Json& k) {
                k["pos"] = pose["pos"];
                k["target"] = pose["target"];
                k["fov"] = pose["fov"];
            });
        }));
    } else {
        // Read as a double, so a number stored with a decimal point is accepted too. A double
        // holds every 32-bit value exactly, up to 0xFFFFFFFF, which is also the white used when no
        // colour is stored.
        const std::uint32_t colour = key.contains("color") && key["color"].is_number() ? std::uint32_t(key["color"].get<double>()) : 0xFFFFFFFFu;
        rows->addWidget(StudioRows::color(c, QStringLiteral("Colour"), colour, [change](std::uint32_t argb) {
            change([argb](Json& k) { k["color"] = argb; });
        }));
        rows->addWidget(StudioRows::slider(c, track == QLatin1String("glow") ? QStringLiteral("Glow") : QStringLiteral("Brightness"),
                                           [change](double v) { change([v](Json& k) { k["value"] = v; }, QStringLiteral("kv")); },
                                           StudioMotion::num(key, "value", 1.0), 0, 4));
    }
    rows->addWidget(StudioRows::button(c, QStringLiteral("Delete key"), QStringLiteral("delete"), [this] { deleteKey(); }, true));
    rows->addWidget(StudioRows::button(c, QStringLiteral("Close"), QString(), [this] { ws_.select(Sel::None); }));
    // Key times are not part of shape(), so a drag reaches the time field through this refresher.
    // It reads the present selection each time and does not rely on the index from when the panel
    // was built.
    ws_.addRefresher([this, time] {
        Json* mm = ws_.model().motion();
        if (!mm)
            return;
        const Json& keys = StudioMotion::keysOf(*mm, ws_.model().keyTrack.toStdString());
        if (ws_.model().keyIndex >= 0 && ws_.model().keyIndex < int(keys.size()))
            if (auto* n = time->findChild<StudioNum*>())
                n->setValue(StudioMotion::num(keys[std::size_t(ws_.model().keyIndex)], "t", 0.0));
    });
}
