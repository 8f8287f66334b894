#pragma once
// What the desk's playlist panels show and apply for a video box: the clip names, the
// section titles and the studio panel's summary, the "When video ends" options with
// their names and check, the reorder rule of a dragged row, and the swap of a clip for
// its converted copy in every box and the media library.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

class LiveSource;
class LiveStudio;

class PlaylistPanels {
public:
    struct EndOption {
        QString label;
        std::optional<QString> value;   // "__none__", none for the next scene, or a scene id
        bool checked = false;
    };

    explicit PlaylistPanels(LiveStudio& screen) : screen_(screen) {}

    // The last path part without its extension (a leading dot is part of the name).
    static QString clipName(const QString& path);
    // "Video" for a single video, "Playlist" below two clips, else "Playlist · N".
    static QString playlistTitle(const LiveSource& source);
    // "3 videos · now: 2"; "No videos" without clips.
    static QString playlistSummary(int clipCount, int currentClip);
    // Where a row dragged from `from` and dropped at `at` goes; none when it stays.
    static std::optional<int> dropTarget(int from, int at);

    // The current clip of box `win`: the polled or tapped mark, held within the list.
    int currentClip(int win, const LiveSource& source) const;
    // The options of box `win` of the edited scene, the current one checked.
    std::vector<EndOption> endOptions(const LiveSource& source) const;
    // The tile's subtitle for the current end action.
    QString endSubtitle(const LiveSource& source) const;

    // Every video box of the shown orientation (not variable-driven, not a preset video)
    // takes `to` for `from`; one save and one push when anything changed; the library's
    // items of `from` move to `to` in the same folder.
    QCoro::Task<void> swapVideoPath(QString from, QString to);

private:
    // The scenes of the orientation but the edited one, with their shown names.
    std::vector<std::pair<QString, QString>> otherScenes() const;

    LiveStudio& screen_;
};
