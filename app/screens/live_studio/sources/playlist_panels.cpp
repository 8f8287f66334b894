/*
 * Turns a video box's stored clips and end action into what the playlist widgets show, and swaps
 * one clip path for another wherever it is used. The text helpers and dropTarget() depend on their
 * arguments alone, while the rest reads the screen's state, or the clip marks kept by VideoBoxes,
 * at each call. otherScenes() feeds both endOptions() and endSubtitle(), so the sheet and the tile
 * name a scene alike. swapVideoPath() changes data: the scenes first, then save and push, and the
 * media library last.
 */
#include "app/screens/live_studio/sources/playlist_panels.h"

#include "app/models/live/live_scene.h"
#include "app/screens/live_studio/canvas/live_pc_layout.h"
#include "app/screens/live_studio/base/live_studio.h"
#include "app/screens/live_studio/base/live_studio_state.h"
#include "app/screens/live_studio/sources/video_boxes.h"
#include "app/services/live_media_library.h"
#include "app/utils/app_logger.h"

#include <QRegularExpression>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

QString PlaylistPanels::clipName(const QString& path)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    QString name = path.split(separators).last();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // Only the last extension goes, and a dot at index 0 stays: "clips/my.intro.mp4" gives
    // "my.intro", while ".mp4" is kept whole.
    if (dot > 0)
        name.truncate(dot);
    return name;
}

QString PlaylistPanels::playlistTitle(const LiveSource& source)
{
    if (source.single)
        return QObject::tr("Video");
    return source.clips.size() < 2 ? QObject::tr("Playlist")
                                   : QObject::tr("Playlist") + QStringLiteral(" · ") + QString::number(source.clips.size());
}

QString PlaylistPanels::playlistSummary(int clipCount, int currentClip)
{
    if (clipCount <= 0)
        return QObject::tr("No videos");
    return QObject::tr("%1 video%2 · now: %3").arg(clipCount).arg(clipCount == 1 ? QString() : QStringLiteral("s")).arg(currentClip + 1);
}

std::optional<int> PlaylistPanels::dropTarget(int from, int at)
{
    // The row leaves its place first: a drop below it lands one higher.
    const int to = from < at ? at - 1 : at;
    // With rows 0 to 3, row 1 dropped at 3 goes to 2, row 1 dropped at 1 or 2 stays, and row 3
    // dropped at 1 goes to 1.
    if (to == from)
        return std::nullopt;
    return to;
}

int PlaylistPanels::currentClip(int win, const LiveSource& source) const
{
    const VideoBoxes* videos = VideoBoxes::of(&screen_);
    int clip = 0;
    if (videos)
        if (const auto it = videos->videoClipIndex().find(win); it != videos->videoClipIndex().end())
            clip = it->second;
    // A mark past the end of a shortened list is held to the last clip; with no clips both bounds
    // are 0, so the result is 0.
    const int last = std::max(0, static_cast<int>(source.clips.size()) - 1);
    return std::clamp(clip, 0, last);
}

std::vector<std::pair<QString, QString>> PlaylistPanels::otherScenes() const
{
    std::vector<std::pair<QString, QString>> out;
    const LiveStudioState& s = screen_.state();
    const auto& list = s.scenes().scenes;
    const int edit = s.edit();
    // Without a valid edited scene there is nothing to leave out, so the list stays empty.
    if (edit < 0 || edit >= static_cast<int>(list.size()))
        return out;
    for (int i = 0; i < static_cast<int>(list.size()); ++i) {
        if (i == edit)
            continue;
        const QString name = list[static_cast<std::size_t>(i)].name.trimmed();
        // Counted among the other scenes, so the first blank one reads "Scene 1".
        out.emplace_back(list[static_cast<std::size_t>(i)].id,
                         name.isEmpty() ? QObject::tr("Scene %1").arg(out.size() + 1) : name);
    }
    return out;
}

std::vector<PlaylistPanels::EndOption> PlaylistPanels::endOptions(const LiveSource& source) const
{
    // One optional carries three cases: the no-action marker when autoNextScene is off, empty for
    // the next scene, else a scene id. Two empty optionals compare equal, which is how "Next
    // scene" gets its check below.
    const std::optional<QString> current =
        source.autoNextScene ? source.endSceneId : std::optional<QString>(QString::fromLatin1(VideoBoxes::kNoEndAction));
    std::vector<EndOption> out{{QObject::tr("Do nothing"), QString::fromLatin1(VideoBoxes::kNoEndAction), false},
                               {QObject::tr("Next scene"), std::nullopt, false}};
    for (const auto& [id, name] : otherScenes())
        out.push_back({name, id, false});
    for (EndOption& option : out)
        option.checked = option.value == current;
    return out;
}

QString PlaylistPanels::endSubtitle(const LiveSource& source) const
{
    if (!source.autoNextScene)
        return QObject::tr("Do nothing");
    // An id that is not among the other scenes falls through to "Next scene".
    if (source.endSceneId)
        for (const auto& [id, name] : otherScenes())
            if (id == *source.endSceneId)
                return name;
    return QObject::tr("Next scene");
}

// Both paths are taken by value because the coroutine still needs them after it suspends, when the
// caller's strings may be gone.
QCoro::Task<void> PlaylistPanels::swapVideoPath(QString from, QString to)
{
    bool replaced = false;
    for (LiveScene& scene : screen_.state().scenes().scenes)
        for (std::optional<LiveSource>& box : scene.windows) {
            if (!box || box->type != LiveSourceType::video || box->variable || box->presetVideo)
                continue;
            for (QString& clip : box->clips)
                if (clip == from) {
                    clip = to;
                    replaced = true;
                }
            if (box->path == from) {
                box->path = to;
                replaced = true;
            }
            // For a box with clips, path follows the first clip, so the two agree after the swap.
            if (!box->clips.isEmpty())
                box->path = box->clips.first();
        }
    if (replaced) {
        screen_.pcLayout().rebuild();
        try {
            screen_.saveScenes();
        } catch (const std::exception& e) {
            // A failed save is logged and does not stop the push or the library step.
            AppLogger::warn(QStringLiteral("LiveStudio"), QStringLiteral("scene book not encoded: ") + QString::fromUtf8(e.what()));
        }
        auto pushing = screen_.pushActiveScene();
        Q_UNUSED(pushing);
    }
    LiveMediaLibrary& library = LiveMediaLibrary::instance();
    // The matching items are copied out first, since the library's own list changes while the
    // steps below are awaited.
    std::vector<LiveMediaItem> old;
    for (const LiveMediaItem& item : library.items())
        if (item.path == from)
            old.push_back(item);
    if (old.empty())
        co_return;
    // The new file is added before the old items are removed, into the folder of the first match.
    auto adding = library.addMany({to}, old.front().folder);
    co_await adding;
    for (const LiveMediaItem& item : old) {
        auto removing = library.remove(item);
        co_await removing;
    }
}
