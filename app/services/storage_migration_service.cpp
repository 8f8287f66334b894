/*
 * Moves an older data folder to its new place when the new one holds no real data and the old one
 * does and belongs to the running edition. Those tests come first, then a rename, and a copy
 * followed by a delete where the rename fails. The old folder is deleted only after a copy that
 * skipped nothing. It has to run before anything stores a file in the new root, because one such
 * file makes that root count as used and the move is then refused.
 */
#include "app/services/storage_migration_service.h"

#include <QString>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/config/reseller_registry.h"
#include "app/utils/app_dirs.h"
#include "app/utils/json_reader.h"

namespace fs = std::filesystem;

namespace {

fs::path p(const QString& s)
{
    return fs::path(s.toStdString());
}

// Copies a tree without following links. Answers false when a folder could not be
// made (the copy ends); files that cannot be copied are skipped and counted.
bool copyDir(const fs::path& from, const fs::path& to, int* skipped)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    // Judged by the result and not by the error code, so a folder that already exists is fine.
    if (!fs::is_directory(to))
        return false;
    fs::directory_iterator it(from, ec), end;
    if (ec)
        return false;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return false;
        const fs::path src = it->path();
        const fs::path dst = to / src.filename();
        // The status of the entry itself: a link to a folder is not entered, which keeps the copy
        // inside the tree and free of loops.
        const fs::file_status st = fs::symlink_status(src, ec);
        if (fs::is_directory(st)) {
            if (!copyDir(src, dst, skipped))
                return false;
        } else if (fs::is_regular_file(st)) {
            std::error_code cec;
            // A single unreadable file does not end the copy, but its count later keeps the old
            // root from being deleted.
            if (!fs::copy_file(src, dst, fs::copy_options::overwrite_existing, cec))
                ++*skipped;
        } else {
            ++*skipped; // links and special files stay where they are
        }
    }
    return true;
}

void move(const fs::path& from, const fs::path& to)
{
    std::error_code ec;
    fs::create_directories(to.parent_path(), ec);
    // Looks at the entry itself, so a link whose target is gone is cleared away too; remove_all
    // deletes a link and not what it points to.
    if (fs::exists(fs::symlink_status(to, ec)))
        fs::remove_all(to, ec); // holds no real data at this point
    ec.clear();
    // A rename cannot cross file systems, for example when the new root is on another drive; the
    // copy below takes over then.
    fs::rename(from, to, ec);
    if (!ec)
        return;
    int skipped = 0;
    if (!copyDir(from, to, &skipped))
        return; // what was copied stays; the old root stays whole
    if (skipped == 0)
        fs::remove_all(from, ec);
    // Otherwise the old root still holds the only copy of the skipped files: keep it.
}

} // namespace

bool StorageMigrationService::hasRealData(const QString& folder)
{
    std::error_code ec;
    const fs::path dir = p(folder);
    if (!fs::is_directory(fs::symlink_status(dir, ec)))
        return false;
    fs::directory_iterator it(dir, ec), end;
    if (ec)
        return false;
    for (; it != end; it.increment(ec)) {
        if (ec)
            return false;
        // Crash reports alone do not make a folder used, so a report written early does not block
        // the move.
        if (it->path().filename() != "crash_reports")
            return true;
    }
    return false;
}

bool StorageMigrationService::ownsLegacy(const QString& folder, std::string_view editionKey)
{
    std::string owner;
    try {
        std::ifstream in(p(folder) / "tarnwick_user_cache.json", std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            // Text that cannot be read becomes a null document, which fails the object test and
            // leaves the owner empty.
            const auto doc = readJson(std::string_view(text.str()), kJsonFileCap).value_or(nlohmann::ordered_json());
            if (doc.is_object() && doc.contains("user") && doc["user"].is_object() && doc["user"].contains("reseller_key")) {
                const auto& key = doc["user"]["reseller_key"];
                if (key.is_string())
                    owner = key.get<std::string>();
                else if (!key.is_null())
                    owner = key.dump();
            }
        }
    } catch (...) {
        owner.clear();
    }
    // A named owner must match exactly. A missing file, a missing, null or empty key and a read
    // error all fall through to the rule for "MASTER".
    if (!owner.empty())
        return owner == editionKey;
    return editionKey == "MASTER";
}

bool StorageMigrationService::migrate(const QString& legacyRoot, const QString& newRoot, std::string_view editionKey)
{
    try {
        if (legacyRoot.isEmpty() || newRoot.isEmpty() || legacyRoot == newRoot)
            return false;
        if (hasRealData(newRoot) || !hasRealData(legacyRoot) || !ownsLegacy(legacyRoot, editionKey))
            return false;
        move(p(legacyRoot), p(newRoot));
        std::error_code ec;
        // Also true when the data was copied but the old root was kept for its skipped files.
        return !fs::exists(p(legacyRoot), ec) || hasRealData(newRoot);
    } catch (...) {
        return false;
    }
}

QCoro::Task<void> StorageMigrationService::run()
{
    try {
        if (AppDirs::hasLegacyLocation())
            migrate(AppDirs::legacyFiles(), AppDirs::files(), ResellerRegistry::current().key);
    } catch (...) {
    }
    co_return;
}
