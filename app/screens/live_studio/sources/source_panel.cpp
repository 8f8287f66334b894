/*
 * Shows the settings of the source in the selected box and wires its buttons to the other parts of
 * the live studio screen. key() folds what is shown into one string and build() turns the same
 * state into widgets, both starting from selected(). The two have to stay in step: something
 * build() shows that key() leaves out can change without giving a new key. The controls wired here
 * capture the box index and a guarded screen pointer instead of the source, so a click acts on
 * what the box holds at that moment.
 */
#include "app/screens/live_studio/sources/source_panel.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/models/live/live_variable.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/canvas/pc_box_fit.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/box_sources.h"
#include "app/screens/live_studio/sources/chroma_panel.h"
#include "app/screens/live_studio/sources/clip_conversion.h"
#include "app/screens/live_studio/sources/device_panels.h"
#include "app/screens/live_studio/sources/pc_cameras.h"
#include "app/screens/live_studio/sources/playlist_views.h"
#include "app/screens/live_studio/sources/transform_sections.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/screens/live_studio/sources/web_page_section.h"
#include "app/screens/live_studio/sources/web_pages.h"
#include "app/screens/live_studio/base/studio_hooks.h"
#include "app/widgets/desk/zq_action_grid.h"
#include "app/widgets/desk/zq_action_tile.h"
#include "app/widgets/desk/zq_empty.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_tag.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

namespace {
namespace source_panel_parts {

ZqIcon::Glyph kindGlyph(const LiveSource& s)
{
    // An image leaves the switch by its break and shares the return at the end, so a value outside
    // the listed kinds gets the picture glyph too.
    switch (s.type) {
    case LiveSourceType::video:
        return ZqIcon::Glyph::play;
    case LiveSourceType::camera:
    case LiveSourceType::network:
    case LiveSourceType::decklink:
    case LiveSourceType::ipcam:
        return ZqIcon::Glyph::camera;
    case LiveSourceType::guest:
        return ZqIcon::Glyph::person;
    case LiveSourceType::browser:
        return ZqIcon::Glyph::copy;
    case LiveSourceType::screen:
        return ZqIcon::Glyph::layers;
    case LiveSourceType::studio:
        return ZqIcon::Glyph::palette;
    case LiveSourceType::image:
        break;
    }
    return ZqIcon::Glyph::image;
}

QString clipCount(const LiveSource& s)
{
    const auto n = s.clips.size();
    // Only exactly one clip takes the singular; zero would read "0 videos", but header() asks for
    // the count only when the list is not empty.
    return n == 1 ? QObject::tr("1 video") : QString::number(n) + QObject::tr(" videos");
}

} // namespace source_panel_parts
} // namespace

namespace spp = source_panel_parts;

SourcePanel::SourcePanel(LiveStudio& screen, QWidget* parent) : KeyedPanel(screen, parent)
{
    setObjectName(QStringLiteral("mSource"));
    setContentsMargins(8, 8, 8, 8);
    // The first fill runs here because during the base class's constructor calls to key() and
    // build() would not yet reach the overrides of this class.
    refresh();
}

void SourcePanel::install(LiveStudio& screen)
{
    QPointer<LiveStudio> guard(&screen);
    // The filler found here is kept and asked for each slot other than "mSource", so parts can
    // stack their fillers one on another in the order they are installed. Assigning without
    // keeping it would cut off the slots of the parts installed earlier.
    auto previous = screen.hooks().desk.fillSlot;
    screen.hooks().desk.fillSlot = [previous, guard](const QString& slot, QWidget* parent) -> QWidget* {
        if (guard && slot == QLatin1String("mSource"))
            return new SourcePanel(*guard, parent);
        return previous ? previous(slot, parent) : nullptr;
    };
}

QString SourcePanel::kindText(const LiveSource& s)
{
    switch (s.type) {
    case LiveSourceType::video:
        return QStringLiteral("VIDEO");
    case LiveSourceType::camera:
        return QStringLiteral("CAMERA");
    case LiveSourceType::network:
        return QStringLiteral("NETWORK");
    case LiveSourceType::guest:
        return QStringLiteral("GUEST");
    case LiveSourceType::browser:
        return QStringLiteral("WEB PAGE");
    case LiveSourceType::decklink:
        return QStringLiteral("CARD");
    case LiveSourceType::screen:
        return s.isWindowCapture() ? QStringLiteral("WINDOW") : QStringLiteral("SCREEN");
    case LiveSourceType::ipcam:
        return QStringLiteral("IP CAMERA");
    case LiveSourceType::studio:
        return QStringLiteral("3D STUDIO");
    case LiveSourceType::image:
        break;
    }
    return QStringLiteral("IMAGE");
}

bool SourcePanel::isMediaPlaylist(const LiveSource& s)
{
    return s.type == LiveSourceType::video && !s.single && !s.variable && !s.presetVideo;
}

// Gives the source only after four checks: a scene is being edited, a box is selected, its index
// is in range and the box is filled. With four boxes, index 3 passes and 4 does not. *win is
// written on success alone, so callers start it at -1. The pointer leads into the scene's own box
// list and must not be kept once that list can change.
const LiveSource* SourcePanel::selected(int* win) const
{
    const LiveStudioState& s = screen_.state();
    const LiveScene* scene = s.editScene();
    if (!scene || !s.selWindow || *s.selWindow < 0 || *s.selWindow >= static_cast<int>(scene->windows.size()))
        return nullptr;
    const auto& box = scene->windows[static_cast<std::size_t>(*s.selWindow)];
    if (!box)
        return nullptr;
    *win = *s.selWindow;
    return &*box;
}

QString SourcePanel::key() const
{
    const LiveStudioState& s = screen_.state();
    int win = -1;
    const LiveSource* source = selected(&win);
    // Each reason for having no source gives the same key, as build() shows the same hint for all
    // of them.
    if (!source)
        return QStringLiteral("none");
    const VideoBoxes* videos = VideoBoxes::of(&screen_);
    // Without the video part the map is empty, and the key then carries -1, the same as for a box
    // that has no entry in it.
    const auto marks = videos ? videos->videoClipIndex() : std::map<int, int>();
    const auto mark = marks.find(win);
    // Whether the variable still exists is part of the key on its own: deleting it from the book
    // changes the tile from its name to "None" although the source still carries that name.
    const bool bound = source->variable && s.book.variables.byName(*source->variable);
    const WebPages* pages = WebPages::of(&screen_);
    const bool interacting = pages && pages->interactWin() == win;
    // The numbered fields hold what lies outside the source, such as the mode, the box index and
    // the variable's existence. The source's own JSON follows, then the device part's key and, for
    // a guest, the photo key if that hook is set.
    return QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|")
               .arg(s.desk.studioMode)
               .arg(s.portrait())
               .arg(s.edit())
               .arg(win)
               .arg(s.editingProgram())
               .arg(mark == marks.end() ? -1 : mark->second)
               .arg(bound)
           .arg(interacting)
           + QString::fromStdString(source->toJson().dump()) + QLatin1Char('|')
           + DevicePanels::kindKey(screen_, win, *source)
           + (source->type == LiveSourceType::guest && screen_.hooks().guestPhotoKey
                  ? screen_.hooks().guestPhotoKey(win, *source)
                  : QString());
}

// Fills the column from top to bottom: header, actions, variable, the sections of the kind, then
// the transform sections. The order of the addWidget() calls is the order on screen, and both
// early exits end with a stretch just as the full layout does, which holds the content at the top.
void SourcePanel::build(QWidget* content, QVBoxLayout* column)
{
    const LiveStudioState& s = screen_.state();
    int win = -1;
    const LiveSource* source = selected(&win);
    if (!source) {
        auto* empty = new ZqEmpty(ZqIcon::Glyph::place, tr("Tap a source on the preview to edit it."), content);
        empty->setObjectName(QStringLiteral("mSourceEmpty"));
        column->addWidget(empty);
        column->addStretch(1);
        return;
    }
    PlaylistViews playlist(screen_, content);
    // A single video, a preset video or one bound to a variable goes on to the common layout
    // below, even in studio mode, since isMediaPlaylist() refuses all three.
    if (s.desk.studioMode && isMediaPlaylist(*source)) {
        column->addWidget(playlist.studioPanel(win, *source));
        column->addStretch(1);
        return;
    }
    column->setSpacing(0);
    column->addWidget(header(*source, content));
    column->addSpacing(8);
    column->addWidget(actions(win, *source, content));
    column->addSpacing(10);
    if (source->type == LiveSourceType::video || source->type == LiveSourceType::image) {
        column->addWidget(variableTile(win, *source, content));
        column->addSpacing(10);
    }
    // Videos take their sections from the playlist views and get no extra spacing between them;
    // every other kind asks the device panels and gets 10 px after each section.
    if (source->type == LiveSourceType::video)
        for (QWidget* w : playlist.sections(win, *source))
            column->addWidget(w);
    else
        for (QWidget* w : DevicePanels(screen_, content).kindSections(win, *source)) {
            column->addWidget(w);
            column->addSpacing(10);
        }
    // The photo sections come in addition to what the device panels gave for the guest just above,
    // and only if the hook is set.
    if (source->type == LiveSourceType::guest && screen_.hooks().guestPhotoSections)
        for (QWidget* w : screen_.hooks().guestPhotoSections(win, *source, content)) {
            column->addWidget(w);
            column->addSpacing(10);
        }
    if (source->type == LiveSourceType::ipcam)
        column->addWidget(phoneSections(win, *source, content));
    else if (source->type == LiveSourceType::browser)
        column->addWidget(WebPageSection(screen_, content).section(win, *source));
    for (QWidget* w : TransformSections(screen_, content).sections(win))
        column->addWidget(w);
    column->addStretch(1);
}

QWidget* SourcePanel::header(const LiveSource& source, QWidget* parent) const
{
    const ZqColors& c = DeskKit::colors(parent);
    auto* card = new QFrame(parent);
    card->setObjectName(QStringLiteral("mSrcHeader"));
    card->setStyleSheet(QStringLiteral("QFrame#mSrcHeader{background:%1;border:1px solid %2;border-radius:8px;}")
                            .arg(DeskKit::css(c.panelHi), DeskKit::css(c.border)));
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(8, 8, 8, 8);
    row->setSpacing(10);
    auto* badge = new QLabel(card);
    QColor tint = ZqText::color(c.red);
    // 36 of 255 is about 14 percent opacity. The style sheet below needs the HexArgb form, because
    // the plain colour name would drop the alpha and paint a solid red badge.
    tint.setAlpha(36);
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    badge->setPixmap(ZqIcon(spp::kindGlyph(source)).toIcon(20, ZqText::color(c.red)).pixmap(20, 20));
    badge->setStyleSheet(QStringLiteral("background:%1;border:none;border-radius:8px;").arg(tint.name(QColor::HexArgb)));
    row->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* title = new QLabel(card);
    title->setObjectName(QStringLiteral("mSrcTitle"));
    ZqText::title(c).applyTo(title);
    // With the Ignored policy the label's text does not set the width the row asks for. The text
    // is still cut at a fixed 220 px, whatever width the label is given later.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    title->setText(title->fontMetrics().elidedText(BoxSources::srcLabel(source), Qt::ElideRight, 220));
    title->setStyleSheet(QStringLiteral("border:none;"));
    texts->addWidget(title);
    if (source.type == LiveSourceType::video && !source.clips.isEmpty()) {
        auto* sub = new QLabel(card);
        sub->setObjectName(QStringLiteral("mSrcSubtitle"));
        ZqText::sub(c).applyTo(sub);
        sub->setStyleSheet(QStringLiteral("border:none;"));
        sub->setText(spp::clipCount(source));
        texts->addWidget(sub);
    }
    row->addLayout(texts, 1);
    // The tag turns red while the edited scene counts as the program and is neutral otherwise;
    // editingProgram() is therefore one of the fields of key().
    auto* tag = new ZqTag(kindText(source), screen_.state().editingProgram() ? ZqTone::red : ZqTone::neutral, card);
    tag->setObjectName(QStringLiteral("mSrcKind"));
    row->addWidget(tag, 0, Qt::AlignVCenter);
    return card;
}

QWidget* SourcePanel::actions(int win, const LiveSource& source, QWidget* parent) const
{
    auto* grid = new ZqActionGrid(3, parent);
    grid->setObjectName(QStringLiteral("mSrcActions"));
    QPointer<LiveStudio> screen(&screen_);
    const bool studio = screen_.state().desk.studioMode;
    const bool video = source.type == LiveSourceType::video;
    // Makes one button and adds it to the grid. The helper itself captures by reference and is
    // used only inside this function, while the click handler copies the guarded screen and the
    // action. It tests the guard before each tap, which is why the actions below can use the
    // screen without a test of their own.
    auto tile = [&](const char* name, ZqIcon::Glyph icon, const QString& label, bool lit, std::function<void()> tap) {
        auto* t = new ZqActionTile(icon, label, grid);
        t->setObjectName(QString::fromLatin1(name));
        t->setActive(lit);
        QObject::connect(t, &QAbstractButton::clicked, t, [screen, tap] {
            if (screen)
                tap();
        });
        grid->addChild(t);
    };
    if (video)
        tile("srcRepeat", ZqIcon::Glyph::undo, tr("Repeat"), source.loop, [screen, win] {
            if (VideoBoxes* v = VideoBoxes::of(screen))
                v->toggleSourceLoop(win);
        });
    if (video || (studio && PcBoxFit::canChroma(source))) {
        // Chroma works on one clip. With one clip and chroma on, the tile is lit and opens the
        // panel; after a second clip is added it is unlit and a tap only explains why. For a
        // source that is not a video the tile appears in studio mode alone, and only if
        // canChroma() agrees.
        const bool many = video && source.clips.size() >= 2;
        tile("srcChroma", ZqIcon::Glyph::palette, tr("Chroma"), source.chromaOn() && !many, [screen, many] {
            if (many) {
                screen->toast(tr("Green screen works with one video in the box. Remove the other videos to use it."));
                return;
            }
            ChromaPanel::open(*screen);
        });
    }
    tile("srcReset", ZqIcon::Glyph::undo, tr("Reset"), false, [screen, win] { screen->pcLayout().resetSource(win); });
    tile("srcReplace", ZqIcon::Glyph::layers, tr("Replace"), false, [screen, win] {
        if (BoxSources* b = BoxSources::of(screen))
            b->pickSourceForWindow(win);
    });
    tile("srcRemove", ZqIcon::Glyph::trash, tr("Remove"), false, [screen, win] {
        // An empty optional clears the box: there is no separate call for removing.
        if (BoxSources* b = BoxSources::of(screen))
            b->setWindowSource(win, std::nullopt);
    });
    if (video && studio)
        if (QWidget* convert = ClipConversion(screen_).convertTile(win, source, grid))
            grid->addChild(convert);
    return grid;
}

QWidget* SourcePanel::variableTile(int win, const LiveSource& source, QWidget* parent) const
{
    const ZqColors& c = DeskKit::colors(parent);
    // A name that is no longer in the book counts as unbound, so the tile shows "None" in the
    // muted colour and is not selected.
    const LiveVariable* bound = source.variable ? screen_.state().book.variables.byName(*source.variable) : nullptr;
    auto* tile = new ZqTile(tr("Variable"), parent);
    tile->setObjectName(QStringLiteral("mSrcVariable"));
    tile->setIcon(ZqIcon::Glyph::listNumbered);
    tile->setSelected(bound != nullptr);
    auto* trailing = new QWidget(tile);
    auto* row = new QHBoxLayout(trailing);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    auto* name = new QLabel(trailing);
    name->setObjectName(QStringLiteral("mSrcVariableName"));
    ZqText::label(c).colored(bound ? ZqText::color(c.text) : ZqText::color(c.textMuted)).applyTo(name);
    name->setMaximumWidth(110);
    name->setText(name->fontMetrics().elidedText(bound ? *source.variable : tr("None"), Qt::ElideRight, 110));
    row->addWidget(name);
    auto* more = new QLabel(trailing);
    more->setPixmap(ZqIcon(ZqIcon::Glyph::chevronDown).toIcon(18, ZqText::color(c.textMuted)).pixmap(18, 18));
    row->addWidget(more);
    tile->setTrailing(trailing);
    QPointer<LiveStudio> screen(&screen_);
    // The scene's id is taken now and handed over with the box index, as an index alone would mean
    // another box once a different scene is being edited.
    const QString sceneId = screen_.state().editScene() ? screen_.state().editScene()->id : QString();
    QObject::connect(tile, &ZqTile::clicked, tile, [screen, sceneId, win] {
        if (BoxSources* b = BoxSources::of(screen))
            auto started = b->pickSourceVariable(sceneId, win);
    });
    return tile;
}

// The two flip switches of an IP camera. The initial positions come from the source given here,
// while a toggle looks up the box again in the draft, since the source reference may be gone by
// then.
QWidget* SourcePanel::phoneSections(int win, const LiveSource& source, QWidget* parent) const
{
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    auto* picture = new ZqSection(tr("Picture"), box);
    picture->setObjectName(QStringLiteral("mIpCamPicture"));
    QPointer<LiveStudio> screen(&screen_);
    auto flip = [&](const char* name, const QString& label, bool value, bool vertical) {
        auto* row = new ZqSwitchRow(label, value, picture);
        row->setObjectName(QString::fromLatin1(name));
        row->setIcon(ZqIcon::Glyph::undo);
        QObject::connect(row, &ZqSwitchRow::toggled, row, [screen, win, vertical] {
            // Without a draft, the camera part or a filled box at this index the toggle changes
            // nothing. The index needs no test against zero because it came from selected(), which
            // refuses negative ones.
            LiveScene* scene = screen ? screen->pcLayout().draft() : nullptr;
            PcCameras* cams = PcCameras::of(screen);
            if (!scene || !cams || win >= static_cast<int>(scene->windows.size()) || !scene->windows[static_cast<std::size_t>(win)])
                return;
            // The new position of the switch is not passed on: the call names the box's source and
            // the axis alone.
            cams->setCameraFlip(&*scene->windows[static_cast<std::size_t>(win)], vertical);
        });
        picture->addChild(row);
    };
    // The last argument picks the axis: true is the vertical flip behind "Upside down", false the
    // horizontal one behind "Mirror".
    flip("mIpCamUpsideDown", tr("Upside down"), source.camFlipV, true);
    flip("mIpCamMirror", tr("Mirror"), source.camFlipH, false);
    column->addWidget(picture);
    return box;
}
