#pragma once

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>

#include <optional>

// One font picked in the font picker.
struct RecentFontEntry {
    QString family;
    std::optional<int> fontWeight; // 100..900, absent when the pick named none
    bool isItalic = false;
    qint64 pickedAt = 0; // ms since the epoch
};

// The fonts picked last ("<files>/tarnwick_recent_fonts.json"): newest first, one per
// family, at most 15. Nothing is kept in memory; every call reads the file. An add is
// one read-change-write on the file's write chain, so adds started together (awaited or
// not) never lose each other. A malformed element is skipped, never the whole list.
class RecentFontsService {
public:
    static constexpr int kCap = 15;

    static QString filePath();
    static QCoro::Task<QList<RecentFontEntry>> getRecent();
    // `pickedAt` 0 is replaced with the current time.
    static QCoro::Task<void> addRecent(RecentFontEntry entry);
};
