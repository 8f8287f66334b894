/*
 * Builds the "Frame" section of the studio's panel from the edited scene. Without frame data it
 * offers one tile to add a frame; otherwise it shows the frame, its buttons and, unless the frame
 * is locked, source placement and the colour key. The widgets hold values read at build time, so
 * handlers fetch the current draft again and compare its id with the one they were built for
 * before changing it. Key edits go through SceneFrameData, read, changed and written as a whole,
 * while file actions go to the scene's frame overlay and placement to FramePlacement.
 */
#include "app/screens/live_studio/frames/frame_section.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/canvas_edit_state.h"
#include "app/screens/live_studio/base/studio_canvas.h"
#include "app/screens/live_studio/frames/frame_placement.h"
#include "app/screens/live_studio/frames/scene_frame_data.h"
#include "app/screens/live_studio/frames/scene_frame_overlay.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tile.h"

#include <qcoro/qcorotask.h>

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>

#include <cmath>
#include <functional>

namespace {

// A 24 × 24 colour square; chosen ones get a 2-px accent ring.
class FrameKeySwatch : public QAbstractButton {
public:
    FrameKeySwatch(std::uint32_t colour, bool chosen, QWidget* parent)
        : QAbstractButton(parent), colour_(colour), chosen_(chosen)
    {
        setFixedSize(24, 24);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setBrush(QColor::fromRgba(colour_));
        p.setPen(chosen_ ? QPen(palette().highlight().color(), 2) : QPen(palette().mid().color(), 1));
        // The inset of 1 pixel keeps the 2-pixel ring inside the widget, where it would otherwise
        // be cut off at the edges.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 4, 4);
    }

private:
    std::uint32_t colour_;
    bool chosen_;
};

using ChromaField = double StudioChroma::*;

// One slider of the key, tied to its value by a pointer to a double member of StudioChroma, so a
// single loop can build and write all of them.
struct FrameKeySlider {
    const char* label;
    ChromaField field;
    double min, max;
};

// The labels are plain literals that pass through tr() when the rows are built. Softness ends at
// 0.5, the others at 1.
const FrameKeySlider kFrameKeySliders[] = {
    {"Strength", &StudioChroma::similarity, 0, 1}, {"Softness", &StudioChroma::softness, 0, 0.5},
    {"Spill", &StudioChroma::spill, 0, 1},         {"Clip black", &StudioChroma::clipBlack, 0, 1},
    {"Clip white", &StudioChroma::clipWhite, 0, 1},
};

// Alpha is masked out, so 0xFF00FF00 and 0x0000FF00 count as the same green.
bool frameSectionSameColour(std::uint32_t a, std::uint32_t b) { return (a & 0xFFFFFF) == (b & 0xFFFFFF); }

// Callers cast the row's layout to QHBoxLayout with static_cast, so the layout type made here must
// not change without them.
QWidget* frameSectionRow(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* lay = new QHBoxLayout(row);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(6);
    return row;
}

// Adds the colour swatches, the pick button and the sliders of the key. Call it only for a scene
// whose frame data could be read, since the rows start from that data.
void addKeyControls(StudioCanvas& layout, LiveScene& scene, const StudioData& data, ZqSection* section)
{
    const QString sceneId = scene.id;
    // The shared path of swatch and slider edits. It captures the scene's id instead of the scene,
    // because the draft may have been replaced by the time a widget fires; an edit meant for
    // another scene, or for one whose frame data is gone, is dropped. The data is read afresh each
    // time, so two edits in a row do not undo each other. step is true for a single click and
    // false while a slider moves.
    auto edit = [&layout, sceneId](const std::function<void(StudioData&)>& change, bool step) {
        LiveScene* now = layout.draft();
        if (!now || now->id != sceneId)
            return;
        std::optional<StudioData> d = SceneFrameData::read(*now);
        if (!d)
            return;
        change(*d);
        SceneFrameData::write(layout, *now, *d, step);
    };

    QWidget* colours = frameSectionRow(section);
    auto* lay = static_cast<QHBoxLayout*>(colours->layout());
    lay->addWidget(new QLabel(QObject::tr("Colour"), colours));
    for (std::uint32_t swatch : {0xFF00FF00u, 0xFF0000FFu}) {
        auto* b = new FrameKeySwatch(swatch, frameSectionSameColour(swatch, data.chroma.color), colours);
        QObject::connect(b, &QAbstractButton::clicked, colours, [edit, swatch] {
            edit([swatch](StudioData& d) {
                d.chroma.color = swatch;
                // Choosing a colour also turns the key on, in the same write.
                d.chroma.enabled = true;
            }, true);
        });
        lay->addWidget(b);
    }
    // Shows the colour in use even when it is neither preset; disabled, so it cannot be clicked.
    auto* current = new FrameKeySwatch(data.chroma.color, false, colours);
    current->setEnabled(false);
    lay->addWidget(current);
    const bool picking = layout.edit().keyPickMode;
    auto* pick = new ZqButton(picking ? QObject::tr("Click the Preview") : QObject::tr("Pick"), colours);
    pick->setIcon(ZqIcon::Glyph::eyedropper);
    pick->setSmall(true);
    pick->setToolTip(QObject::tr("Click the colour on the Preview"));
    QObject::connect(pick, &QAbstractButton::clicked, colours, [&layout] {
        // The mode is read at the click, not taken from the build, so the button reverses whatever
        // state holds by then.
        if (layout.edit().keyPickMode)
            layout.overlay().framePickOff();
        else
            layout.overlay().framePickOn();
    });
    lay->addWidget(pick);
    lay->addStretch(1);
    section->addChild(colours);

    for (const FrameKeySlider& s : kFrameKeySliders) {
        const double value = data.chroma.*(s.field);
        auto* row = new ZqSliderRow(QObject::tr(s.label), value, s.min, s.max, section);
        row->setValueText(FrameSection::percentText(value));
        const ChromaField field = s.field;
        // Each movement writes with step off, and changeEnd below closes the whole drag with one
        // checkpoint. The text is set here because the row does not get it from the value.
        QObject::connect(row, &ZqSliderRow::changed, row, [edit, field, row](double v) {
            row->setValueText(FrameSection::percentText(v));
            edit([field, v](StudioData& d) { d.chroma.*field = v; }, false);
        });
        QObject::connect(row, &ZqSliderRow::changeEnd, row, [&layout](double) { layout.layoutCheckpoint(); });
        section->addChild(row);
    }
}

} // namespace

QString FrameSection::frameName(const QString& path)
{
    // Cuts at both kinds of separator, since a path may mix them: "C:\clips/neon.v2.mp4" gives
    // "neon.v2.mp4" and then "neon.v2".
    QString name = path.section(QLatin1Char('/'), -1).section(QLatin1Char('\\'), -1);
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot in first place is kept, so ".mp4" stays as it is instead of becoming empty. A path
    // that ends in a separator has no name left and gets "Frame".
    if (dot > 0)
        name.truncate(dot);
    return name.isEmpty() ? QObject::tr("Frame") : name;
}

QString FrameSection::percentText(double value)
{
    // llround() has no defined result for NaN or infinity, so those read as 0%; 0.126 reads as
    // 13%.
    return QStringLiteral("%1%").arg(std::isfinite(value) ? qint64(std::llround(value * 100)) : 0);
}

// Returns early twice: after the add tile when the scene has no frame data, and after the buttons
// when the frame is locked.
ZqSection* FrameSection::build(StudioCanvas& layout, LiveScene& scene, QWidget* parent)
{
    auto* section = new ZqSection(QObject::tr("Frame"), parent);
    SceneFrameOverlay& overlay = layout.overlay();
    const std::optional<StudioData> data = SceneFrameData::read(scene);
    if (!data) {
        auto* add = new ZqTile(QObject::tr("Add frame"), section);
        add->setSubtitle(QObject::tr("Video, photo or GIF over the whole picture"));
        add->setIcon(ZqIcon::Glyph::image);
        add->setTrailing(nullptr);
        add->setEnabled(!overlay.busy());
        QObject::connect(add, &ZqTile::clicked, section, [&overlay] { overlay.pickFrame(); });
        section->addChild(add);
        return section;
    }

    const bool locked = SceneFrameData::overlayLocked(scene);
    const bool photo = data->fgIsImage;
    // The path is dereferenced unchecked, which relies on read() answering data only for a scene
    // that has a frame path.
    auto* tile = new ZqTile(locked ? QObject::tr("Template frame") : frameName(*scene.framePath), section);
    tile->setSubtitle(locked ? QObject::tr("Locked") : photo ? QObject::tr("Photo") : QObject::tr("Video"));
    tile->setIcon(photo ? ZqIcon::Glyph::image : ZqIcon::Glyph::play);
    if (locked) {
        auto* lock = new QLabel(tile);
        lock->setPixmap(ZqIcon(ZqIcon::Glyph::lock).toIcon(16, tile->palette().text().color()).pixmap(16, 16));
        tile->setTrailing(lock);
    }
    section->addChild(tile);

    QWidget* buttons = frameSectionRow(section);
    auto* lay = static_cast<QHBoxLayout*>(buttons->layout());
    auto* replace = new ZqButton(QObject::tr("Replace"), buttons);
    replace->setIcon(ZqIcon::Glyph::sort);
    replace->setEnabled(!overlay.busy());
    QObject::connect(replace, &QAbstractButton::clicked, buttons, [&overlay] { overlay.pickFrame(); });
    lay->addWidget(replace);
    // Trimming is for video only, and a locked frame can be replaced or removed but not trimmed.
    if (!photo && !locked) {
        auto* trim = new ZqButton(QObject::tr("Trim"), buttons);
        trim->setIcon(ZqIcon::Glyph::edit);
        trim->setEnabled(!overlay.busy());
        QObject::connect(trim, &QAbstractButton::clicked, buttons, [&overlay] { overlay.retrimOverlay(); });
        lay->addWidget(trim);
    }
    auto* remove = new ZqButton(QObject::tr("Remove"), buttons);
    remove->setIcon(ZqIcon::Glyph::trash);
    remove->setDanger(true);
    QObject::connect(remove, &QAbstractButton::clicked, buttons, [&overlay] { overlay.removeFrame(); });
    lay->addWidget(remove);
    lay->addStretch(1);
    section->addChild(buttons);
    if (locked)
        return section;

    // FramePlacement rebuilds the layout when a run starts and when it ends, which is what keeps
    // this label and the enabled state current.
    const bool placing = layout.placement().running();
    auto* autoPlace = new ZqButton(placing ? QObject::tr("Finding places…") : QObject::tr("Auto place sources"), section);
    autoPlace->setIcon(ZqIcon::Glyph::layers);
    autoPlace->setEnabled(!placing && !overlay.busy());
    // The default argument makes this an operator's run: it asks at once and also reports when
    // nothing was found. The dropped task keeps running.
    QObject::connect(autoPlace, &QAbstractButton::clicked, section, [&layout] { layout.placement().autoPlace(); });
    section->addChild(autoPlace);

    // Offered only while the frame has a rectangle of its own and is not fixed in place; filling
    // the canvas means having no rectangle.
    if (scene.frameRect && !scene.frameLocked) {
        auto* fill = new ZqButton(QObject::tr("Fill the canvas"), section);
        const QString sceneId = scene.id;
        QObject::connect(fill, &QAbstractButton::clicked, section, [&layout, sceneId] {
            LiveScene* now = layout.draft();
            if (!now || now->id != sceneId)
                return;
            now->frameRect.reset();
            layout.rebuild();
            layout.layoutChanged();
        });
        section->addChild(fill);
    }

    const bool picking = layout.edit().keyPickMode;
    // During a colour pick the switch shows the remembered keyPickWasOn, because the scene's own
    // flag need not be the operator's setting at that time.
    const bool keyShown = picking ? layout.edit().keyPickWasOn : data->chroma.enabled;
    auto* key = new ZqSwitchRow(QObject::tr("Remove a colour (key)"), keyShown, section);
    const QString sceneId = scene.id;
    QObject::connect(key, &ZqSwitchRow::toggled, section, [&layout, sceneId](bool on) {
        LiveScene* now = layout.draft();
        if (!now || now->id != sceneId)
            return;
        // A toggle during a pick changes only the remembered state and leaves the scene's data
        // unwritten; the rebuild then shows or hides the key controls to match.
        if (layout.edit().keyPickMode) {
            layout.edit().keyPickWasOn = on;
            layout.rebuild();
            return;
        }
        std::optional<StudioData> d = SceneFrameData::read(*now);
        if (!d)
            return;
        d->chroma.enabled = on;
        SceneFrameData::write(layout, *now, *d, true);
    });
    section->addChild(key);
    // Follows the switch as shown, so the controls also track the remembered state during a pick.
    if (keyShown)
        addKeyControls(layout, scene, *data, section);
    return section;
}
