/*
 * Builds the playlist controls of one video box from a snapshot of its source: clip rows, the end
 * action tile and its sheet, the resume and loop switches. sections() and studioPanel() are the
 * two entry points; both ask PlaylistPanels for the current clip once and hand it to each row, and
 * both share the end tile and the resume row. Controls hold the box and clip indices they were
 * built with plus a guarded pointer to the screen, look up VideoBoxes at the moment of the click,
 * and let it do the change. The widgets must therefore be built again once the clips change.
 */
#include "app/screens/live_studio/sources/playlist_views.h"
#include "app/screens/live_studio/sources/source_link_button.h"

#include "app/config/zq_colors.h"
#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/base/desk_kit.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/sources/clip_conversion.h"
#include "app/screens/live_studio/sources/clip_reorder_list.h"
#include "app/screens/live_studio/sources/playlist_panels.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/widgets/click_frame.h"
#include "app/widgets/desk/zq_button.h"
#include "app/widgets/desk/zq_section.h"
#include "app/widgets/desk/zq_sheet.h"
#include "app/widgets/desk/zq_switch_row.h"
#include "app/widgets/desk/zq_text.h"
#include "app/widgets/desk/zq_tile.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QToolButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <vector>

namespace {
namespace playlist_views_parts {

QString accentTint(const ZqColors& c, int alphaPercent)
{
    QColor accent = ZqText::color(c.accent);
    // Integer arithmetic: 10 percent gives alpha 25 and 12 percent gives 30. The alpha has to be
    // set before the name is taken, because HexArgb writes it as the first two digits, a form Qt
    // style sheets accept.
    accent.setAlpha(alphaPercent * 255 / 100);
    return accent.name(QColor::HexArgb);
}

// The row look: the playing clip on a faint accent with an accent border.
QString rowStyle(const ZqColors& c, bool current, int radius)
{
    // The rule below selects by object name, so it colours only a frame named clipRow and does not
    // spill over to the labels and buttons inside it. A caller that names its row differently
    // loses the look.
    const QString fill = current ? accentTint(c, 10) : DeskKit::css(c.panel);
    const QString line = current ? DeskKit::css(c.accent) : DeskKit::css(c.border);
    return QStringLiteral("QFrame#%1{background:%2;border:1px solid %3;border-radius:%4px;}")
        .arg(QStringLiteral("clipRow"), fill, line)
        .arg(radius);
}

// The label is 4 px larger than its icon on each axis, so a 17 px icon takes 21 px. It ignores the
// mouse, which lets a press on the icon reach the widget beneath it, be that a clickable row, a
// tile or the drag list.
QLabel* glyph(ZqIcon::Glyph g, int px, const QColor& color, QWidget* parent)
{
    auto* l = new QLabel(parent);
    l->setPixmap(ZqIcon(g).toIcon(px, color).pixmap(px, px));
    l->setFixedSize(px + 4, px + 4);
    l->setAlignment(Qt::AlignCenter);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}

// One line with an ellipsis, shown as plain text.
QLabel* elided(const QString& text, const ZqTextStyle& style, QWidget* parent)
{
    auto* l = new QLabel(parent);
    style.applyTo(l);
    l->setMinimumWidth(20);
    // The ignored width hint keeps a long name from widening the row; the layout decides the
    // width, down to the minimum of 20 px.
    l->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // The text is cut once, for 260 px, with the metrics of the font applied above, so the style
    // must come first. It is not cut again on a resize; the tooltip keeps the whole text.
    l->setText(l->fontMetrics().elidedText(text, Qt::ElideRight, 260));
    l->setToolTip(text);
    return l;
}

// A step on the screen's video boxes, dropped once the screen is gone.
DeskKit::Action onVideos(QPointer<LiveStudio> screen, std::function<void(VideoBoxes&)> step)
{
    // The lookup happens on each click and not when the button is made, so the step always works
    // on the boxes as they are then.
    return [screen, step] {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            step(*v);
    };
}

// "Move up" (not for the first clip) and "Move down" (not for the last) of clip `clip` of box `win`.
void addMoveButtons(QHBoxLayout* line, QPointer<LiveStudio> screen, int win, int clip, int last, QWidget* row,
                    int size, int iconSize)
{
    // Both buttons are added on every row, so the columns line up; at either end the button just
    // gets an empty action. With three clips last is 2: clip 0 gets no step up, clip 2 no step
    // down, and clip 1 can go to 0 or 2. A list of one clip has neither step.
    line->addWidget(DeskKit::iconBtn(ZqIcon::Glyph::arrowUp, QObject::tr("Move up"),
                                     clip > 0 ? onVideos(screen, [win, clip](VideoBoxes& v) { v.moveClipInWindow(win, clip, clip - 1); })
                                              : DeskKit::Action(),
                                     row, size, iconSize));
    line->addWidget(DeskKit::iconBtn(ZqIcon::Glyph::arrowDown, QObject::tr("Move down"),
                                     clip < last ? onVideos(screen, [win, clip](VideoBoxes& v) { v.moveClipInWindow(win, clip, clip + 1); })
                                                 : DeskKit::Action(),
                                     row, size, iconSize));
}

} // namespace playlist_views_parts
} // namespace

namespace pvp = playlist_views_parts;

QList<QWidget*> PlaylistViews::sections(int win, const LiveSource& source) const
{
    auto* clipsSection = new ZqSection(PlaylistPanels::playlistTitle(source), parent_);
    clipsSection->setObjectName(QStringLiteral("mPlaylistClips"));
    QPointer<LiveStudio> screen(&screen_);
    // A single video is not a list to extend, so its section gets no "Add" button.
    if (!source.single) {
        auto* add = new SourceLinkButton(ZqIcon(ZqIcon::Glyph::add), QObject::tr("Add"), [screen, win] {
            if (VideoBoxes* v = VideoBoxes::of(screen))
                auto started = v->addClipsToWindow(win);
        }, clipsSection);
        add->setObjectName(QStringLiteral("mPlaylistAdd"));
        clipsSection->setTrailing(add);
    }
    // Looked up once for the whole list, so exactly one row is marked as playing when there are
    // clips: without a stored mark that is the first one.
    const int current = PlaylistPanels(screen_).currentClip(win, source);
    if (source.clips.isEmpty())
        clipsSection->addChild(emptyNote(12));
    for (int i = 0; i < source.clips.size(); ++i)
        clipsSection->addChild(clipRow(win, i, source.clips, current));

    // The title is empty because the end tile and the switch carry their own labels.
    auto* ending = new ZqSection(QString(), parent_);
    ending->setObjectName(QStringLiteral("mPlaylistEnding"));
    ending->addChild(videoEndTile(win, source));
    ending->addChild(resumeRow(win, source));
    return {clipsSection, ending};
}

QWidget* PlaylistViews::emptyNote(int px) const
{
    auto* note = new QLabel(parent_);
    note->setObjectName(QStringLiteral("playlistEmpty"));
    ZqText::body(DeskKit::colors(parent_)).sized(px).applyTo(note);
    note->setText(QObject::tr("No videos yet."));
    note->setContentsMargins(0, 8, 0, 8);
    return note;
}

QWidget* PlaylistViews::clipRow(int win, int clip, const QStringList& clips, int current) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    const bool playing = clip == current;
    QPointer<LiveStudio> screen(&screen_);
    // The frame plays its clip on a click anywhere that a child does not take for itself. The
    // lambda holds the screen through a guarded pointer, since the row has no say in how long the
    // screen lives.
    auto* row = new ClickFrame([screen, win, clip] {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            v->playClipInWindow(win, clip);
    }, parent_);
    row->setObjectName(QStringLiteral("clipRow"));
    // Exposes the state as a dynamic property, so the playing row can be found without reading its
    // colours.
    row->setProperty("playing", playing);
    row->setFixedHeight(40);
    row->setStyleSheet(pvp::rowStyle(c, playing, 6));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(8, 0, 0, 0);
    line->setSpacing(6);
    const QColor iconColor = playing ? ZqText::color(c.accent) : ZqText::color(c.textMuted);
    line->addWidget(pvp::glyph(playing ? ZqIcon::Glyph::play : ZqIcon::Glyph::image, 17, iconColor, row));
    // Numbers shown to the operator start at 1 while indices start at 0: clip 0 with path
    // "a/intro.mp4" reads "1. intro". value() gives an empty string for an index outside the list,
    // where operator[] would not be allowed.
    const QString name = QString::number(clip + 1) + QStringLiteral(". ") + PlaylistPanels::clipName(clips.value(clip));
    line->addWidget(pvp::elided(name, playing ? ZqText::label(c) : ZqText::body(c), row), 1);
    // The last index is passed, not the count, as addMoveButtons() compares the clip with it
    // directly.
    pvp::addMoveButtons(line, screen, win, clip, static_cast<int>(clips.size()) - 1, row, 34, 17);
    line->addWidget(DeskKit::iconBtn(ZqIcon::Glyph::close, QObject::tr("Remove"),
                                     pvp::onVideos(screen, [win, clip](VideoBoxes& v) { v.removeClipFromWindow(win, clip); }),
                                     row, 34, 17));
    return row;
}

// The "When video ends" sheet. A plain function, not a lambda: g++ 12 destroyed a lambda
// coroutine's by-value parameters twice (a freed shared pointer showed up in a later test).
QCoro::Task<void> playlistAskVideoEnd(QPointer<LiveStudio> screen, QPointer<ZqTile> at,
                                      std::shared_ptr<std::vector<PlaylistPanels::EndOption>> options, int win)
{
    // The builder captures the shared list by value, so the options stay alive for as long as the
    // sheet may need them, even when the tile that opened it has been replaced meanwhile.
    auto asked = showZqSheet(at, QObject::tr("When video ends"), [options](ZqSheet* sheet) {
        auto* body = new QWidget;
        auto* column = new QVBoxLayout(body);
        column->setContentsMargins(12, 0, 12, 12);
        column->setSpacing(6);
        const ZqColors& c = DeskKit::colors(sheet);
        for (std::size_t i = 0; i < options->size(); ++i) {
            const PlaylistPanels::EndOption& o = (*options)[i];
            auto* option = new ZqTile(o.label, body);
            option->setObjectName(QStringLiteral("endOption"));
            option->setSelected(o.checked);
            if (o.checked)
                option->setTrailing(pvp::glyph(ZqIcon::Glyph::check, 18, ZqText::color(c.accent), option));
            // The sheet answers with the position in the list and not with the value, because the
            // value itself may be empty: "Next scene" has none, and that must stay distinct from a
            // sheet closed without a choice.
            const int index = static_cast<int>(i);
            QObject::connect(option, &ZqTile::clicked, sheet, [sheet, index] { sheet->close(QVariant(index)); });
            column->addWidget(option);
        }
        return body;
    });
    const std::optional<QVariant> chosen = co_await asked;
    // The operator may take any amount of time, so the screen is checked again after the wait. A
    // sheet dismissed without a choice changes nothing.
    if (!chosen || !screen)
        co_return;
    const int index = chosen->toInt();
    // Guards the list access below against an answer that is not a position in the list.
    if (index < 0 || index >= static_cast<int>(options->size()))
        co_return;
    // The whole optional is passed on: the no-action marker, empty for the next scene, or a scene
    // id.
    if (VideoBoxes* v = VideoBoxes::of(screen))
        v->setEndAction(win, (*options)[static_cast<std::size_t>(index)].value);
}

QWidget* PlaylistViews::videoEndTile(int win, const LiveSource& source) const
{
    const PlaylistPanels panels(screen_);
    auto* tile = new ZqTile(QObject::tr("When video ends"), parent_);
    tile->setObjectName(QStringLiteral("mVideoEndTile"));
    tile->setIcon(ZqIcon::Glyph::arrowDown);
    tile->setSubtitle(panels.endSubtitle(source));
    // Subtitle and options come from the same source at build time, so the sheet checks what the
    // tile shows. The list is shared because both the click handler and a sheet still open need
    // it, and either can go first.
    auto options = std::make_shared<std::vector<PlaylistPanels::EndOption>>(panels.endOptions(source));
    QPointer<LiveStudio> screen(&screen_);
    QPointer<ZqTile> at(tile);
    QObject::connect(tile, &ZqTile::clicked, tile, [screen, at, options, win] {
        // The coroutine starts at the call and runs on by itself after this handler returns;
        // nothing waits for its end.
        auto started = playlistAskVideoEnd(screen, at, options, win);
        Q_UNUSED(started);
    });
    return tile;
}

QWidget* PlaylistViews::resumeRow(int win, const LiveSource& source) const
{
    auto* row = new ZqSwitchRow(QObject::tr("Continue from last scene"), source.resume, parent_);
    row->setObjectName(QStringLiteral("mPlaylistResume"));
    row->setIcon(ZqIcon::Glyph::play);
    QPointer<LiveStudio> screen(&screen_);
    // Connected after the switch was given its stored value, so building the row does not write
    // that value back. Only later toggles reach the box.
    QObject::connect(row, &ZqSwitchRow::toggled, row, [screen, win](bool on) {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            v->setResume(win, on);
    });
    return row;
}

QWidget* PlaylistViews::studioPanel(int win, const LiveSource& source) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    auto* panel = new QWidget(parent_);
    panel->setObjectName(QStringLiteral("pcPlaylistProps"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);

    auto* head = new QWidget(panel);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(0, 0, 0, 0);
    headRow->setSpacing(10);
    auto* badge = pvp::glyph(ZqIcon::Glyph::listNumbered, 22, ZqText::color(c.accent), head);
    // Replaces the 26 px square that glyph() sets for a 22 px icon, leaving room for the tinted
    // background.
    badge->setFixedSize(36, 36);
    badge->setStyleSheet(QStringLiteral("background:%1;border-radius:8px;").arg(pvp::accentTint(c, 12)));
    headRow->addWidget(badge);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new QLabel(head);
    ZqText::title(c).sized(15).applyTo(title);
    // The font is read back after the style was applied and only its weight is changed, so the
    // size of 15 set above is kept.
    QFont heavy = title->font();
    heavy.setWeight(QFont::ExtraBold);
    title->setFont(heavy);
    title->setText(QObject::tr("Playlist"));
    auto* summary = new QLabel(head);
    summary->setObjectName(QStringLiteral("pcPlaylistSummary"));
    ZqText::sub(c).sized(11.5).applyTo(summary);
    // The same index drives the summary and the rows, so "now: 2" and the highlighted second row
    // agree.
    const int current = PlaylistPanels(screen_).currentClip(win, source);
    summary->setText(PlaylistPanels::playlistSummary(static_cast<int>(source.clips.size()), current));
    texts->addWidget(title);
    texts->addWidget(summary);
    headRow->addLayout(texts, 1);
    column->addWidget(head);
    column->addSpacing(10);

    QPointer<LiveStudio> screen(&screen_);
    auto* videos = new ZqSection(QObject::tr("Videos"), panel);
    videos->setObjectName(QStringLiteral("pcPlaylistVideos"));
    auto* add = new ZqButton(QObject::tr("Add videos"), videos);
    add->setObjectName(QStringLiteral("pcPlaylistAdd"));
    add->setIcon(ZqIcon::Glyph::add);
    add->setSmall(true);
    QObject::connect(add, &QAbstractButton::clicked, add, [screen, win] {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            auto started = v->addClipsToWindow(win);
    });
    videos->setTrailing(add);
    // The list and its drag handler exist only when there is something to reorder.
    if (source.clips.isEmpty()) {
        videos->addChild(emptyNote(12));
    } else {
        auto* list = new ClipReorderList(videos);
        // The index is part of the row key because a playlist may hold the same file twice:
        // "clip:0:a.mp4" and "clip:1:a.mp4" remain two different rows.
        for (int i = 0; i < source.clips.size(); ++i)
            list->addRow(QStringLiteral("clip:%1:%2").arg(i).arg(source.clips[i]), studioRow(win, i, source, current));
        // Dragging and the arrow buttons end in the same moveClipInWindow() call, so a change to
        // how clips move belongs there and not here.
        list->moved = [screen, win](int from, int to) {
            if (VideoBoxes* v = VideoBoxes::of(screen))
                v->moveClipInWindow(win, from, to);
        };
        videos->addChild(list);
    }
    column->addWidget(videos);

    auto* playback = new ZqSection(QObject::tr("Playback"), panel);
    playback->setObjectName(QStringLiteral("pcPlaylistPlayback"));
    auto* loop = new ZqSwitchRow(QObject::tr("Loop the playlist"), source.loop, playback);
    loop->setObjectName(QStringLiteral("pcPlaylistLoop"));
    loop->setIcon(ZqIcon::Glyph::undo);
    QObject::connect(loop, &ZqSwitchRow::toggled, loop, [screen, win] {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            v->toggleSourceLoop(win);
    });
    playback->addChild(loop);
    // The tile and the resume row are parented to parent_ first; adding them to the section places
    // them in this panel.
    playback->addChild(videoEndTile(win, source));
    playback->addChild(resumeRow(win, source));
    column->addWidget(playback);
    return panel;
}

QWidget* PlaylistViews::studioRow(int win, int clip, const LiveSource& source, int current) const
{
    const ZqColors& c = DeskKit::colors(parent_);
    const bool playing = clip == current;
    // A plain frame and not a ClickFrame: only the name area plays the clip, so taking hold of the
    // row to drag it does not start playback.
    auto* row = new QFrame(parent_);
    row->setObjectName(QStringLiteral("clipRow"));
    row->setProperty("playing", playing);
    row->setStyleSheet(pvp::rowStyle(c, playing, 6));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 0, 2, 0);
    line->setSpacing(4);
    // The handle lets the press through to the list, which starts the drag.
    auto* handle = pvp::glyph(ZqIcon::Glyph::dragHandle, 16, ZqText::color(c.textMuted), row);
    handle->setCursor(Qt::OpenHandCursor);
    line->addWidget(handle);
    QPointer<LiveStudio> screen(&screen_);
    auto* name = new ClickFrame([screen, win, clip] {
        if (VideoBoxes* v = VideoBoxes::of(screen))
            v->playClipInWindow(win, clip);
    }, row);
    name->setFixedHeight(36);
    auto* nameRow = new QHBoxLayout(name);
    nameRow->setContentsMargins(0, 0, 0, 0);
    nameRow->setSpacing(6);
    nameRow->addWidget(pvp::glyph(playing ? ZqIcon::Glyph::play : ZqIcon::Glyph::image, 16,
                                  playing ? ZqText::color(c.accent) : ZqText::color(c.textMuted), name));
    // The playing clip is told apart by weight as well as colour. Only the font of the body style
    // is replaced, the rest of the style stays.
    QFont f = ZqText::font(12.5, playing ? 700 : 500);
    ZqTextStyle style = ZqText::body(c);
    style.font = f;
    const QString path = source.clips.value(clip);
    nameRow->addWidget(pvp::elided(QString::number(clip + 1) + QStringLiteral(". ") + PlaylistPanels::clipName(path), style, name), 1);
    line->addWidget(name, 1);
    pvp::addMoveButtons(line, screen, win, clip, static_cast<int>(source.clips.size()) - 1, row, 24, 16);
    // There may be no convert button for a clip, and then the row simply has one control fewer.
    if (QWidget* convert = ClipConversion(screen_).convertClipButton(win, source, path, row))
        line->addWidget(convert);
    line->addWidget(DeskKit::iconBtn(ZqIcon::Glyph::trash, QObject::tr("Remove from the playlist"),
                                     pvp::onVideos(screen, [win, clip](VideoBoxes& v) { v.removeClipFromWindow(win, clip); }),
                                     row, 24, 16));
    // Leaves 2 px over the 36 px name area; a minimum and not a fixed height, so taller contents
    // are not cut.
    row->setMinimumHeight(38);
    return row;
}
