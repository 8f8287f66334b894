/*
 * Builds the controls that edit a guest's photo and how it sits in one box, and wires them to the
 * call service, the scene and the live stream. Values on show are read once while building; the
 * handlers keep only the window index, the slot and weak pointers, and look up the box and the
 * photo part again when used. A framing edit writes the box first, then signals the studio, then
 * updates the stream if the program is being edited, and saves the scenes at the end. Photo edits
 * go through the call service by slot.
 */
#include "app/screens/live_studio/guests/guest_photo_panel.h"

#include "app/models/live/live_scene.h"
#include "app/config/zq_colors.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/guests/guest_glyphs.h"
#include "app/screens/live_studio/guests/guest_photos.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/services/live/live_stream_service.h"
#include "app/services/video_call_service.h"
#include "app/utils/app_logger.h"
#include "app/utils/logged_task.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_notice.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_segmented.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/material_icon.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QVBoxLayout>

#include <exception>

namespace {
namespace guest_photo_panel_parts {

// The photo as a 64 px square, covering, with round corners and a thin border.
class PhotoThumb : public QWidget {
public:
    // Decodes the file once, here, so painting only scales an image already in memory. An
    // unreadable file leaves the image null and the thumbnail shows just its tinted frame.
    PhotoThumb(const QString& path, QWidget* parent) : QWidget(parent)
    {
        setObjectName(QStringLiteral("mGuestPhotoThumb"));
        setFixedSize(64, 64);
        QImageReader reader(path);
        // Applies the orientation stored in the photo, so a picture taken sideways stands upright.
        reader.setAutoTransform(true);
        const QSize full = reader.size();
        // Decoding straight to a small size saves memory, and 128 is twice the widget's side,
        // enough for a double density screen. A 4000 x 3000 photo comes out as 170 x 128. When the
        // size can't be told up front, the image is read in full.
        if (full.isValid() && !full.isEmpty())
            reader.setScaledSize(full.scaled(QSize(128, 128), Qt::KeepAspectRatioByExpanding));
        image_ = reader.read();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // Half a pixel inwards puts the 1 px border wholly inside the widget; on the edge itself,
        // half of it would be cut off.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
        p.fillPath(shape, QColor(0, 0, 0, 60));
        if (!image_.isNull()) {
            p.save();
            p.setClipPath(shape);
            // The 170 x 128 image covers the square as about 85 x 64, so it starts at about x =
            // -10.5 and the clip hides both overhanging sides.
            const QSizeF cover = QSizeF(image_.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF(QPointF((width() - cover.width()) / 2, (height() - cover.height()) / 2), cover), image_);
            p.restore();
        }
        p.setPen(QPen(QColor::fromRgba(DeskKit::colors(this).border), 1));
        p.drawPath(shape);
    }

private:
    QImage image_;
};

QString zoomText(double z)
{
    return QString::number(z, 'f', 1) + QLatin1Char('x');
}

// Saves the scenes and turns an exception into a log line, so none escapes into Qt's signal
// delivery. The edit in memory stays even if the save fails.
void saveBook(LiveStudio& screen)
{
    try {
        screen.saveScenes();
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
    }
}

// The panel's screen and box, found again when a control is used.
struct PanelTarget {
    // Turns null when the screen is destroyed, so both lookups below then give null instead of
    // reaching a dead object.
    QPointer<LiveStudio> screen;
    int win = -1;

    // Looks the box up in the scene being edited now, which can be another one than when the panel
    // was built; callers must check for null.
    LiveSource* source() const { return screen ? BoxSources::editedBox(screen->state(), win) : nullptr; }
    GuestPhotos* photos() const { return screen ? GuestPhotos::of(screen) : nullptr; }
};

} // namespace guest_photo_panel_parts
} // namespace

namespace gppp = guest_photo_panel_parts;

// Joins the outside values the sections depend on into one string, so comparing two keys tells
// whether a rebuild is due. A box with no path or no matching guest gives an empty slot and photo
// and a 0 for the flag.
QString GuestPhotoPanel::key(const LiveStudio& screen, int win, const LiveSource& source)
{
    const VcGuest* g = source.path ? VideoCallService::instance().findGuest(*source.path) : nullptr;
    const GuestPhotos* photos = GuestPhotos::of(&screen);
    // Framing counts only for this window, so framing another box doesn't alter this box's key.
    const bool framed = photos && photos->framingWin() == win;
    const LiveStudioState& s = screen.state();
    return QStringLiteral("guest|%1|%2|%3|%4|%5|%6")
        .arg(g ? g->slot : QString(), g ? g->photo.value_or(QString()) : QString())
        .arg(g && g->photoAlways)
        .arg(framed)
        .arg(s.scenes().active)
        .arg(s.editingProgram());
}

QList<QWidget*> GuestPhotoPanel::sections(int win, const LiveSource& source) const
{
    const VcGuest* g = source.path ? VideoCallService::instance().findGuest(*source.path) : nullptr;
    // Without a guest there is no slot to hang a photo on, so the notice stands alone.
    if (!g) {
        auto* notice = new ZqNotice(QObject::tr("This box is not on the call."), false, parent_);
        notice->setObjectName(QStringLiteral("mGuestNotOnCall"));
        return {notice};
    }
    // Whether the edited scene is the program scene, as it is now; a change of the program
    // scene builds these sections again.
    const bool program = screen_.state().editingProgram();
    // An empty path counts as no photo, and framing is offered only when there is something to
    // frame.
    const bool hasPhoto = g->photo && !g->photo->isEmpty();
    // From here on the guest is known by its slot, since the box's path may hold an invite id
    // instead.
    QList<QWidget*> out{photoSection(win, g->slot, program)};
    if (hasPhoto)
        out.push_back(framingSection(win, source, g->slot, program));
    return out;
}

// Shows either the add button alone or the thumbnail with its change and remove buttons and the
// switch. The guest is fetched again by slot, and a slot that is gone is treated like one without
// a photo.
QWidget* GuestPhotoPanel::photoSection(int win, const QString& slot, bool program) const
{
    const VcGuest* g = VideoCallService::instance().guestBySlot(slot);
    auto* section = new ZqSection(QObject::tr("Stand-in photo"), parent_);
    section->setObjectName(QStringLiteral("mGuestPhoto"));
    const gppp::PanelTarget target{&screen_, win};
    if (!g || !g->photo || g->photo->isEmpty()) {
        auto* add = new ZqButton(QObject::tr("Add photo"), section);
        add->setObjectName(QStringLiteral("mGuestPhotoAdd"));
        add->setPrimary(true);
        add->setIcon(ZqIcon(GuestGlyphs::icon(GuestGlyphs::Kind::addPhoto, 14, Qt::white)));
        // The button is also the connection's context, so the handler goes away with it. The
        // target and slot are copies, because this method's locals are gone by the time of a
        // click.
        QObject::connect(add, &QAbstractButton::clicked, add, [target, slot] {
            if (GuestPhotos* photos = target.photos())
                runLogged(photos->pickGuestPhoto(slot), "[LiveStudio] guest photo");
        });
        section->addChild(add);
        return section;
    }
    const QColor ink = QColor::fromRgba(DeskKit::colors(parent_).text);
    auto* line = new QWidget(section);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    row->addWidget(new gppp::PhotoThumb(*g->photo, line));
    // Created without a parent; adding it to the row below hands it over.
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(6);
    auto* change = new ZqButton(QObject::tr("Change"), line);
    change->setObjectName(QStringLiteral("mGuestPhotoChange"));
    change->setSmall(true);
    change->setIcon(ZqIcon(MaterialIcon::icon(QStringLiteral("swap_horiz"), 14, ink)));
    QObject::connect(change, &QAbstractButton::clicked, change, [target, slot] {
        if (GuestPhotos* photos = target.photos())
            runLogged(photos->pickGuestPhoto(slot), "[LiveStudio] guest photo");
    });
    auto* remove = new ZqButton(QObject::tr("Remove"), line);
    remove->setObjectName(QStringLiteral("mGuestPhotoRemove"));
    remove->setSmall(true);
    remove->setDanger(true);
    remove->setIcon(ZqIcon::Glyph::trash);
    QObject::connect(remove, &QAbstractButton::clicked, remove, [target, slot] {
        GuestPhotos* photos = target.photos();
        if (!photos)
            return;
        // Framing ends before the photo is cleared, so the stream is first told to go back to the
        // guest's own always setting; the push at the end then sends the scene without the photo.
        photos->endPhotoFraming();
        VideoCallService::instance().setGuestPhoto(slot, std::nullopt);
        photos->pushAfterPhotoChange();
    });
    buttons->addWidget(change, 0, Qt::AlignLeft);
    buttons->addWidget(remove, 0, Qt::AlignLeft);
    buttons->addStretch(1);
    row->addLayout(buttons);
    row->addStretch(1);
    section->addChild(line);

    auto* always = new ZqSwitchRow(QObject::tr("Always show photo"), g->photoAlways, section);
    always->setObjectName(QStringLiteral("mGuestPhotoAlways"));
    always->setIcon(ZqIcon(GuestGlyphs::icon(GuestGlyphs::Kind::photo, 16, ink)));
    QObject::connect(always, &ZqSwitchRow::toggled, always, [target, slot, program](bool v) {
        GuestPhotos* photos = target.photos();
        if (!photos)
            return;
        VideoCallService::instance().setGuestPhotoAlways(slot, v);
        emit target.screen->studioChanged();
        // While this box is being framed the program keeps the photo on regardless.
        const bool framed = photos->framingWin() == target.win;
        // Turning the switch off while this box is framed still sends true; the stored setting is
        // already off and takes effect when framing ends.
        photos->applyLive(target.win, program, std::nullopt, v || framed);
    });
    section->addChild(always);
    return section;
}

// Takes its starting values from the given source, while the handlers write to the box found
// through the target. Fit, zoom and reset change the box itself; the switch only changes the
// framing mode, which isn't saved with the scenes.
QWidget* GuestPhotoPanel::framingSection(int win, const LiveSource& source, const QString& slot, bool program) const
{
    auto* section = new ZqSection(QObject::tr("Framing"), parent_);
    section->setObjectName(QStringLiteral("mGuestFraming"));
    const gppp::PanelTarget target{&screen_, win};
    const GuestPhotos* photos = GuestPhotos::of(&screen_);
    const bool framed = photos && photos->framingWin() == win;

    // The segment values are the very numbers stored in bgFit: 0 for fill, 1 for fit.
    auto* fit = new ZqSegmented({{0, QObject::tr("Fill")}, {1, QObject::tr("Fit")}}, source.bgFit, section);
    fit->setObjectName(QStringLiteral("mGuestPhotoFit"));
    QObject::connect(fit, &ZqSegmented::tapped, fit, [target](const QVariant& value) {
        LiveSource* box = target.source();
        if (!box)
            return;
        const int v = value.toInt();
        box->bgFit = v;
        emit target.screen->studioChanged();
        // Asked again: the program scene may have changed since the panel was built.
        if (target.screen->state().editingProgram())
            runLogged(LiveStreamService::updateWindowBg(target.win, box->bgOffX, box->bgOffY, box->bgScale, v),
                      "[LiveStudio] guest photo framing");
        gppp::saveBook(*target.screen);
    });
    section->addChild(fit);

    const QColor ink = QColor::fromRgba(DeskKit::colors(parent_).text);
    // Only the program scene gets the switch, as forcing the photo on has no visible use for a
    // scene that is off air.
    if (program) {
        auto* now = new ZqSwitchRow(QObject::tr("Show it now"), framed, section);
        now->setObjectName(QStringLiteral("mGuestPhotoShowNow"));
        now->setIcon(ZqIcon::Glyph::eye);
        QObject::connect(now, &ZqSwitchRow::toggled, now, [target, slot, program](bool v) {
            GuestPhotos* photos = target.photos();
            if (!photos)
                return;
            // setFraming changes the mode and the selection but sends nothing, so applyLive has to
            // follow. With the switch off, the photo still stays on if the guest's always setting
            // is on.
            photos->setFraming(target.win, v);
            const VcGuest* g = VideoCallService::instance().guestBySlot(slot);
            photos->applyLive(target.win, program, std::nullopt, v || (g && g->photoAlways));
        });
        section->addChild(now);
    } else {
        auto* off = new ZqNotice(QObject::tr("Put this scene on air to line the photo up."), false, section);
        off->setObjectName(QStringLiteral("mGuestPhotoOffAir"));
        section->addChild(off);
    }
    if (framed) {
        auto* hint = new ZqNotice(QObject::tr("Drag on the preview to move. Pinch to zoom."), false, section);
        hint->setObjectName(QStringLiteral("mGuestPhotoDragHint"));
        hint->setIcon(ZqIcon(MaterialIcon::icon(QStringLiteral("pan_tool"), 16, ink)));
        section->addChild(hint);
    }
    // The scale runs from a fifth to five times, with 1 as the value that a reset restores.
    auto* zoom = new ZqSliderRow(QObject::tr("Zoom"), source.bgScale, 0.2, 5, section);
    zoom->setObjectName(QStringLiteral("mGuestPhotoZoom"));
    zoom->setIcon(ZqIcon(MaterialIcon::icon(QStringLiteral("zoom_in"), 16, ink)));
    zoom->setValueText(gppp::zoomText(source.bgScale));
    // The handler belongs to the slider's own connection, so it holds the slider weakly and checks
    // it before use.
    QPointer<ZqSliderRow> zoomGuard(zoom);
    QObject::connect(zoom, &ZqSliderRow::changed, zoom, [target, program, zoomGuard](double z) {
        LiveSource* box = target.source();
        if (!box)
            return;
        // Stored before applyLive, which reads the scale back from the box rather than taking it
        // as an argument.
        box->bgScale = z;
        if (zoomGuard)
            zoomGuard->setValueText(gppp::zoomText(z));
        emit target.screen->studioChanged();
        if (GuestPhotos* photos = target.photos())
            photos->applyLive(target.win, program);
    });
    // Saving waits for changeEnd, so the changed signals in between don't each write the scene
    // book.
    QObject::connect(zoom, &ZqSliderRow::changeEnd, zoom, [target] {
        if (target.screen)
            gppp::saveBook(*target.screen);
    });
    section->addChild(zoom);

    auto* reset = new ZqButton(QObject::tr("Reset framing"), section);
    reset->setObjectName(QStringLiteral("mGuestPhotoReset"));
    reset->setSmall(true);
    reset->setIcon(ZqIcon::Glyph::undo);
    QObject::connect(reset, &QAbstractButton::clicked, reset, [target, program] {
        LiveSource* box = target.source();
        if (!box)
            return;
        // Only zoom and offsets go back to neutral; the choice between fill and fit stays as it
        // is.
        box->bgScale = 1;
        box->bgOffX = 0;
        box->bgOffY = 0;
        emit target.screen->studioChanged();
        if (GuestPhotos* photos = target.photos())
            photos->applyLive(target.win, program);
        gppp::saveBook(*target.screen);
    });
    // The wrapper row with a stretch keeps the small button at its natural width on the left.
    auto* resetRow = new QWidget(section);
    auto* resetLine = new QHBoxLayout(resetRow);
    resetLine->setContentsMargins(0, 0, 0, 0);
    resetLine->addWidget(reset);
    resetLine->addStretch(1);
    section->addChild(resetRow);
    return section;
}
