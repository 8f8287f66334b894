#pragma once
// Renders a reel into its folder of the saved reels library and completes the folder.
//
// A new reel (or "save as new") renders straight into a freshly created folder. A
// replacement renders to a temporary name beside the reel's video and moves it over
// video.mp4 only after a good render, so a cancelled or failed replacement keeps the
// earlier video.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "app/models/saved_reel_entry.h"
#include "app/services/image_reel_engine.h"

struct ImageReelData;

// What the reel editor hands back to the media panel after a successful export.
struct ReelEditorResult {
    QString videoPath;
    QString thumbnailPath; // "" when the reel has no thumbnail
};

struct ReelLibraryExportOutcome {
    ReelExportResult render;
    // Set after a good render that was saved; absent otherwise.
    std::optional<SavedReelEntry> entry;
    // Why the library could not be completed after a good render (empty otherwise).
    QString saveError;
};

class ReelLibraryExport {
public:
    // Bits per second by output pixel count.
    static std::int64_t bitrateFor(int width, int height);
    // "Starting…" at 0 or below, else "Rendering… 26%".
    static QString progressText(double fraction);

    // replaceId: the saved reel to replace, or empty for a new reel.
    ReelLibraryExport(const ImageReelData& reel, QString replaceId, QString replaceName, int outW, int outH);
    ~ReelLibraryExport();

    // Runs the whole export; onProgress gets fractions 0..1. Raises only when the
    // library folder cannot be created.
    QCoro::Task<ReelLibraryExportOutcome> run(std::function<void(double)> onProgress);
    // Asks a running render to stop; nothing before it started or after it ended.
    void cancel();
    QString reelId() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};
