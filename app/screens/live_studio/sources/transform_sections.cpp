/*
 * Builds the panel widgets that reshape one box of a scene. Each section reads the box once while
 * it is built and copies what it needs into its controls; handlers keep the window index and such
 * copies, not a pointer to the box. Apart from the free size chip, which flips a mode of the
 * canvas, the controls write through BoxFraming, looked up again at every tap from a guarded
 * screen pointer. What was copied, such as the lit fit chip or the angle behind the turn buttons,
 * changes only when the section is built anew.
 */
#include "app/screens/live_studio/sources/transform_sections.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_source_shapes.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_framing.h"
#include "app/screens/live_studio/sources/source_link_button.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_chips.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_slider_row.h"
#include "app/widgets/desk/zq_switch_row.h"

#include <QHBoxLayout>
#include <QPointer>

#include <cmath>

namespace {
namespace transform_sections_parts {

// Null stands for no scene, an index out of range or an empty slot. The sign of win is tested
// before the cast, as a negative number would turn into a huge unsigned index. The result points
// into the scene itself, so use it at once and don't keep it.
const LiveSource* boxOf(const LiveScene* scene, int win)
{
    if (!scene || win < 0 || win >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(win)])
        return nullptr;
    return &*scene->windows[static_cast<std::size_t>(win)];
}

// Null counts as not rotatable, so a lookup result can be passed straight in. A true result also
// proves the pointer is set; sizeRotateSection relies on that when it reads edited after testing
// mayRotate alone.
bool rotatable(const LiveSource* s)
{
    return s && (s->type == LiveSourceType::camera || s->type == LiveSourceType::video || s->type == LiveSourceType::image);
}

// A browser box can be cropped but not rotated, so it gets a crop section without the rotation
// controls.
bool croppable(const LiveSource* s)
{
    return rotatable(s) || (s && s->type == LiveSourceType::browser);
}

// Equal stretch gives both buttons half the row. Adding them to the layout moves them from their
// first parent to the new box, which owns them from then on.
QWidget* twoButtons(QWidget* first, QWidget* second, QWidget* parent)
{
    auto* box = new QWidget(parent);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(6);
    row->addWidget(first, 1);
    row->addWidget(second, 1);
    return box;
}

} // namespace transform_sections_parts
} // namespace

namespace tsp = transform_sections_parts;

// Rounds to the nearest whole percent: 1.349 becomes 134.9 and reads "135%". The crop sliders use
// it too, where 0.45 reads "45%".
QString TransformSections::percentText(double fraction)
{
    return QString::number(static_cast<long long>(std::llround(fraction * 100))) + QLatin1Char('%');
}

// Going through an integer also drops the sign of tiny angles: -0.4 reads "0°", not "-0°", while
// -89.6 reads "-90°".
QString TransformSections::degreesText(double degrees)
{
    return QString::number(static_cast<long long>(std::llround(degrees))) + QChar(0x00B0);
}

const LiveSource* TransformSections::programBox(int win) const
{
    return tsp::boxOf(screen_.state().activeScene(), win);
}

const LiveSource* TransformSections::editedBox(int win) const
{
    return tsp::boxOf(screen_.state().editScene(), win);
}

// The studio mode test has to come before the assertion, because there the two scenes may differ.
// The assertion compares addresses, so it asks for the very same box, not merely an equal one.
QList<QWidget*> TransformSections::sections(int win) const
{
    if (screen_.state().desk.studioMode)
        return {};
    // Outside studio mode the edited scene is the program scene: one box for both reads.
    Q_ASSERT(programBox(win) == editedBox(win));
    // A section that does not apply comes back null and is left out, so the caller gets real
    // widgets only, size before crop.
    QList<QWidget*> out;
    if (QWidget* size = sizeRotateSection(win))
        out.append(size);
    if (QWidget* crop = cropSection(win))
        out.append(crop);
    return out;
}

// Null when there is neither a program box nor a rotatable edited one, as for an empty slot. A
// browser box still gets fit, free size and size, but no rotation.
QWidget* TransformSections::sizeRotateSection(int win) const
{
    const LiveSource* program = programBox(win);
    const LiveSource* edited = editedBox(win);
    const bool mayRotate = tsp::rotatable(edited);
    if (!program && !mayRotate)
        return nullptr;
    auto* section = new ZqSection(QObject::tr("Size & rotate"), parent_);
    section->setObjectName(QStringLiteral("mSizeRotate"));
    QPointer<LiveStudio> screen(&screen_);
    const auto framing = [screen]() { return BoxFraming::of(screen); };
    // Shown only when there is an angle to undo. The trailing true goes with one-tap changes,
    // which have no changeEnd after them; the rotate slider leaves it out and calls saveBook when
    // it is let go.
    if (mayRotate && edited->rotationDeg != 0) {
        auto* straighten = new SourceLinkButton(std::nullopt, QObject::tr("Straighten"), [framing, win] {
            if (BoxFraming* f = framing())
                f->setRot(win, 0, true);
        }, section);
        straighten->setObjectName(QStringLiteral("srcStraighten"));
        section->setTrailing(straighten);
    }
    if (program) {
        // The numbers are the srcFit values themselves, handed back unchanged to setSrcFit, so the
        // chips may be reordered but not renumbered.
        auto* fit = new ZqChips({{2, QObject::tr("Stretch")}, {1, QObject::tr("Fit")}, {0, QObject::tr("Fill")}}, section);
        fit->setObjectName(QStringLiteral("srcFitChips"));
        const int mode = program->srcFit;
        fit->setIsOn([mode](const QVariant& v) { return v.toInt() == mode; });
        QObject::connect(fit, &ZqChips::tapped, fit, [framing, win](const QVariant& v) {
            if (BoxFraming* f = framing())
                f->setSrcFit(win, v.toInt());
        });
        section->addChild(fit);
        // A single chip used as a toggle: its value 1 is read by neither handler. The mode belongs
        // to the canvas layout and takes no window index, so it is not a property of this box.
        auto* free = new ZqChips({{1, QObject::tr("Free size")}}, section);
        free->setObjectName(QStringLiteral("srcFreeSize"));
        // The chip follows the mode itself: the panel outlives the taps that switch it.
        free->setIsOn([screen](const QVariant&) { return screen && screen->pcLayout().sourceShapes().freeSize(); });
        QPointer<ZqChips> chips(free);
        QObject::connect(free, &ZqChips::tapped, free, [screen, chips] {
            if (!screen)
                return;
            PcSourceShapes& shapes = screen->pcLayout().sourceShapes();
            shapes.setFreeSize(!shapes.freeSize());
            // The flip changes nothing in the chips themselves, so they are told to repaint. The
            // guard is tested after the flip, in case the chips are gone by then.
            if (chips)
                for (QWidget* chip : chips->chips())
                    chip->update();
        });
        section->addChild(free);
    }
    // The blur switch goes with mode 1, the Fit chip above. Cameras are left out although they can
    // rotate, and so are boxes marked variable.
    if (edited && (edited->type == LiveSourceType::video || edited->type == LiveSourceType::image) && !edited->variable
        && edited->srcFit == 1) {
        auto* blur = new ZqSwitchRow(QObject::tr("Blur background"), edited->fitBlur, section);
        blur->setObjectName(QStringLiteral("srcFitBlur"));
        blur->setIcon(ZqIcon::Glyph::layers);
        QObject::connect(blur, &ZqSwitchRow::toggled, blur, [framing, win](bool on) {
            if (BoxFraming* f = framing())
                f->setFitBlur(win, on);
        });
        section->addChild(blur);
    }
    if (program) {
        // The range 0.2 to 5 reads as 20% to 500%. The readout is updated before the framing
        // lookup, so it follows the handle even when no BoxFraming is found.
        auto* size = new ZqSliderRow(QObject::tr("Size"), program->scale, 0.2, 5, section);
        size->setObjectName(QStringLiteral("srcSize"));
        size->setIcon(ZqIcon::Glyph::image);
        size->setValueText(percentText(program->scale));
        QPointer<ZqSliderRow> guard(size);
        QObject::connect(size, &ZqSliderRow::changed, size, [framing, guard, win](double v) {
            if (guard)
                guard->setValueText(percentText(v));
            if (BoxFraming* f = framing())
                f->resizeSource(win, v);
        });
        // A drag sends many changes but one end, so the scene book is written once per drag and
        // not at every step.
        QObject::connect(size, &ZqSliderRow::changeEnd, size, [framing] {
            if (BoxFraming* f = framing())
                f->saveBook();
        });
        section->addChild(size);
    }
    if (mayRotate) {
        // The turn buttons below add to this copy, not to the slider's present value.
        const double angle = edited->rotationDeg;
        auto* rotate = new ZqSliderRow(QObject::tr("Rotate"), angle, -180, 180, section);
        rotate->setObjectName(QStringLiteral("srcRotate"));
        rotate->setIcon(ZqIcon::Glyph::undo);
        rotate->setValueText(degreesText(angle));
        QPointer<ZqSliderRow> guard(rotate);
        QObject::connect(rotate, &ZqSliderRow::changed, rotate, [framing, guard, win](double v) {
            if (guard)
                guard->setValueText(degreesText(v));
            if (BoxFraming* f = framing())
                f->setRot(win, v);
        });
        QObject::connect(rotate, &ZqSliderRow::changeEnd, rotate, [framing] {
            if (BoxFraming* f = framing())
                f->saveBook();
        });
        section->addChild(rotate);
        // The outer lambda captures by reference because it is used only before this method
        // returns. The click handler outlives the call and therefore copies its values. From an
        // angle of 30, left sends -60 and right sends 120; the plain sum goes to setRot, so 170
        // plus 90 arrives as 260.
        const auto turn = [&](const char* name, const QString& label, double by) {
            auto* b = new ZqButton(label, section);
            b->setObjectName(QString::fromLatin1(name));
            b->setIcon(ZqIcon::Glyph::undo);
            QObject::connect(b, &QAbstractButton::clicked, b, [framing, win, angle, by] {
                if (BoxFraming* f = framing())
                    f->setRot(win, angle + by, true);
            });
            return b;
        };
        section->addChild(tsp::twoButtons(turn("srcRotLeft", QStringLiteral("-90°"), -90),
                                          turn("srcRotRight", QStringLiteral("+90°"), 90), section));
    }
    return section;
}

// Null for an empty slot or a type that cannot be cropped. All values come from the edited box.
QWidget* TransformSections::cropSection(int win) const
{
    const LiveSource* edited = editedBox(win);
    if (!tsp::croppable(edited))
        return nullptr;
    auto* section = new ZqSection(QObject::tr("Crop"), parent_);
    section->setObjectName(QStringLiteral("mCrop"));
    QPointer<LiveStudio> screen(&screen_);
    const auto framing = [screen]() { return BoxFraming::of(screen); };
    // One edge other than zero is enough to offer Reset, which clears the crop of the whole box in
    // one call.
    if (edited->cropL != 0 || edited->cropT != 0 || edited->cropR != 0 || edited->cropB != 0) {
        auto* reset = new SourceLinkButton(std::nullopt, QObject::tr("Reset"), [framing, win] {
            if (BoxFraming* f = framing())
                f->clearCrop(win);
        }, section);
        reset->setObjectName(QStringLiteral("cropReset"));
        section->setTrailing(reset);
    }
    // One edge slider: it sets its edge, which pushes all four while the scene is on air.
    const auto edge = [&](const char* name, const QString& label, BoxFraming::Edge which, double value) {
        // Each edge is a fraction of the picture. With the limit at 0.45, two opposite edges at
        // their maximum take 0.90 together, so at least a tenth of the picture remains in each
        // direction.
        auto* row = new ZqSliderRow(label, value, 0, 0.45, section);
        row->setObjectName(QString::fromLatin1(name));
        row->setIcon(ZqIcon::Glyph::image);
        row->setValueText(percentText(value));
        QPointer<ZqSliderRow> guard(row);
        QObject::connect(row, &ZqSliderRow::changed, row, [framing, guard, win, which](double v) {
            if (guard)
                guard->setValueText(percentText(v));
            if (BoxFraming* f = framing())
                f->setCropEdge(win, which, v);
        });
        QObject::connect(row, &ZqSliderRow::changeEnd, row, [framing] {
            if (BoxFraming* f = framing())
                f->saveBook();
        });
        section->addChild(row);
    };
    // The order here is only the order on the panel; the Edge value decides which side a slider
    // writes.
    edge("cropLeft", QObject::tr("Left"), BoxFraming::Edge::left, edited->cropL);
    edge("cropRight", QObject::tr("Right"), BoxFraming::Edge::right, edited->cropR);
    edge("cropTop", QObject::tr("Top"), BoxFraming::Edge::top, edited->cropT);
    edge("cropBottom", QObject::tr("Bottom"), BoxFraming::Edge::bottom, edited->cropB);
    return section;
}
