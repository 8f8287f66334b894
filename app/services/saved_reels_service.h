#pragma once
// The saved reels library: one folder per reel under "<files>/image_reels/<id>/" with
// video.mp4, project.json, meta.json and thumbnail.<ext>. Nothing is kept in memory;
// every operation reads the folders afresh.
//
// Ids come from outside (the media panel, the sheet): an id that is empty, holds "/",
// "\" or "..", or whose folder is a link, is never written or deleted through; a
// linked folder is removed as a link only.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <vector>

struct ImageReelData;
struct SavedReelEntry;

class SavedReelsService {
public:
    // The library folder, created with its parents when missing.
    static QCoro::Task<QString> rootDir();
    // "<files>/image_reels/<id>"; creates nothing. Empty for an id that isValidId refuses.
    static QString folderPath(const QString& id);
    static bool isValidId(const QString& id);
    // A fresh id (Unix seconds T, then T_1, T_2...) whose folder this call created
    // exclusively, so two callers never share one. Raises std::system_error when the
    // library cannot be written.
    static QString newId();
    // "Reel " + (number of listed reels + 1).
    static QCoro::Task<QString> defaultName();
    // Listed reels (folders with video.mp4 and project.json), most recently updated first.
    static QCoro::Task<std::vector<SavedReelEntry>> list();
    static QCoro::Task<std::optional<SavedReelEntry>> load(const QString& id);
    // Writes project.json, the thumbnail and meta.json (last). A write that does not
    // reach the disk, or an id that is refused, raises std::runtime_error.
    static QCoro::Task<SavedReelEntry> save(const QString& id, const QString& name, const ImageReelData& reel,
                                            const QString& thumbnailSource);
    // Removes the folder when it holds no meta.json (an export that never finished);
    // every failure is ignored.
    static QCoro::Task<void> deleteIfPartial(const QString& id);
    // Removes the reel's folder; a missing one is nothing to do. Failures raise.
    static QCoro::Task<void> remove(const QString& id);
    // Sets the display name; an id that does not load changes nothing. A failed write raises.
    static QCoro::Task<void> rename(const QString& id, const QString& newName);
    // Deletes every listed reel; gives how many were listed.
    static QCoro::Task<int> deleteAll();
    // Deletes the listed reels not in usedIds (and, when onlyIds is given, only those
    // among them: the ones the user was shown); gives how many were deleted.
    static QCoro::Task<int> deleteUnused(const std::set<QString>& usedIds,
                                         const std::optional<std::set<QString>>& onlyIds = std::nullopt);
    // Ids of the reels whose video a media item of a project points at. Raises
    // std::runtime_error when any stored project could not be read, because a reel it
    // uses would then look unused.
    static QCoro::Task<std::set<QString>> findUsedReelIds();
    // The reel id a media path points at ("…/image_reels/<id>/video.mp4", any case, either
    // separator), or empty.
    static QString reelIdOfMediaPath(const QString& path);
    // The reel stored in the entry's project.json, or nothing on any failure.
    static QCoro::Task<std::optional<ImageReelData>> loadProject(const SavedReelEntry& entry);

    // Test seam: the clock giving Unix seconds (null restores the system clock).
    static void setClockForTesting(std::function<std::int64_t()> nowSeconds);
};
