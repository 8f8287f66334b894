#pragma once
// All blank frames in "<files>/live_blank_frames.json", one JSON array in the
// store's order. Every change is one read-modify-write step on the file's write
// chain, so a studio sync and a user's edit never lose each other; a torn file
// falls back to its .bak, a damaged one is kept aside before anything saves
// over it, and one bad element is skipped with a log line.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>

#include "app/services/live/blank_frame.h"

class BlankFrameStore {
public:
    static QString file();

    static QCoro::Task<QList<BlankFrame>> loadAll();
    static QCoro::Task<QList<BlankFrame>> load(bool portrait);
    // Replaces the first frame with the same id in its place, else appends.
    static QCoro::Task<bool> put(BlankFrame frame);
    // The studio's sync of a scene made from a blank frame: the first frame with the id
    // takes these rectangles, in the same step that reads the file, so an edit queued
    // before it (a rename) is kept. An id that is not stored writes nothing; false only
    // when a due write failed.
    static QCoro::Task<bool> putRects(QString id, std::vector<std::array<double, 4>> rects);
    // Removes every frame with the id.
    static QCoro::Task<bool> remove(QString id);
    // The first "Blank <n>" not taken by a frame of that orientation (case kept).
    static QCoro::Task<QString> nextName(bool portrait);

    // The frames of a document; elements that cannot be read are skipped and
    // logged.
    static QList<BlankFrame> parse(const nlohmann::ordered_json& document);
};
