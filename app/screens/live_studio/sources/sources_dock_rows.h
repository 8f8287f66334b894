#pragma once
// What the sources dock lists for a scene and how a drop reorders it: one row per box
// (with its reflection after it) in the media tab, one per table and free text in the
// text tab, the row keys the selection is matched against, the selection key that says
// which tab shows the selected item, and where a list scrolls to bring a row into view.
// Plain functions of the scene and the desk's state, so the widgets stay thin.

#include <QString>
#include <QStringList>

#include <optional>
#include <utility>
#include <vector>

class LiveScene;
struct LiveStudioState;

struct SourcesDockRow {
    QString kind;    // "box", "refl", "text" or "table"
    int index = -1;  // box or text index; -1 for a table
    QString tableId;
    QString icon;    // "camera", "image", "film", "layers", "square", "drop", "table", "shape", "title"
    QString label;
    bool movable = false;

    // "box:3", "refl:3", "text:0", "table:<id>".
    QString key() const;
    // The multi-selection's id: "box:N", "table:<id>", "text:<text id>"; none otherwise.
    std::optional<QString> groupId(const LiveScene& scene) const;
};

class SourcesDockRows {
public:
    static constexpr int kRowH = 34;
    static constexpr int kListPad = 4;

    // Top of the picture first: boxes in reversed drawing order, each followed by its
    // reflection while the reflection's target is there.
    static std::vector<SourcesDockRow> mediaRows(const LiveScene& scene, bool portrait);
    // Tables in scene order, then the free texts from the last to the first.
    static std::vector<SourcesDockRow> textRows(const LiveScene& scene);
    static QStringList keys(const std::vector<SourcesDockRow>& rows);

    // A drop of the row at `from` to `to` (the dragged row counted): boxes of custom
    // rectangles take z from the bottom row up, free texts take the non-table places in
    // the new order; a preset layout or a row that does not move changes nothing.
    // Answers whether the scene changed.
    static bool reorder(LiveScene& scene, const std::vector<SourcesDockRow>& rows, int from, int to);

    // The tab and row key of what is selected on the desk, first match wins; none when
    // nothing the dock lists is selected (a table cell included).
    static std::optional<std::pair<QString, QString>> selectionKey(const LiveStudioState& state, const LiveScene& scene);
    // Whether the row shows as selected (the multi-selection group is the caller's).
    static bool selected(const LiveStudioState& state, const SourcesDockRow& row);

    // The scroll value that brings row `index` into a viewport of `viewport` px at
    // `offset`, clamped to 0 .. `maxScroll`; none when it is in view already.
    static std::optional<int> scrollTarget(int index, int offset, int viewport, int maxScroll);

    // The audio inspector's key of a scene audio: "own:<id>", "mic", "mic2:<n>", "file:<n>".
    static QString audioKey(const QString& audioId, const std::optional<QString>& preset);

    // The file name without folders and a final extension ("a\b/intro.final.mp4" → "intro.final").
    static QString bareName(const std::optional<QString>& path);
};
