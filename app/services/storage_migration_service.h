#pragma once

#include <qcoro/qcorofwd.h>

#include <string_view>

class QString;

// The one-time move of an older data root (without the edition key) into the
// edition's data root, before any store opens a file. There is no older layout on this
// platform, so run() finds nothing to do; migrate() holds the rules for any layout.
class StorageMigrationService {
public:
    // Never fails; every error is swallowed.
    static QCoro::Task<void> run();

    // Moves `legacyRoot` to `newRoot` when the new root holds no real data, the old one
    // does and it belongs to `editionKey`. Answers whether the old root was moved.
    // A copy that had to skip files keeps the old root, which still holds them.
    static bool migrate(const QString& legacyRoot, const QString& newRoot, std::string_view editionKey);

    // A folder holds real data when it has an entry other than "crash_reports".
    static bool hasRealData(const QString& folder);
    // The cached user's "reseller_key" names the owner; without one only "MASTER" owns it.
    static bool ownsLegacy(const QString& folder, std::string_view editionKey);
};
