#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

// The catalogue replies (categories, templates of a category or subcategory, free
// templates, home page) kept in memory and in "<files>/cache/<name>.json".
//
// Freshness is decided by the backend's content version: a set of change stamps
// ("templates_updated", "categories_updated", "subcategories_updated", "ads_updated",
// "resellers_updated"). A stored reply carries, under "_cv", the stamps it was fetched
// under ("|"-joined text forms); it is served while those stamps are current and fetched
// again as soon as one moves. When the network fails, the file copy is served whatever
// its stamps. Replies whose `status` is not true are never stored.
//
// Cache files are replaced through a temporary file and a rename, so a crash never
// leaves a torn copy; a damaged file counts as a miss. UI thread only.
class ApiCacheService {
public:
    using Json = nlohmann::ordered_json;

    static ApiCacheService& instance();
    ~ApiCacheService();

    QCoro::Task<Json> getCategories();
    // `servedStored` (when given; it must outlive the wait) is set to whether the reply
    // is a stored copy (memory or file) rather than one fetched just now.
    QCoro::Task<Json> getTemplatesByCategory(qint64 categoryId, bool* servedStored = nullptr);
    QCoro::Task<Json> getTemplatesBySubcategory(qint64 subcategoryId);
    QCoro::Task<Json> getFreeTemplates();
    QCoro::Task<Json> getHomeData();

    // Asks the backend for the content version once per run (again when forced). A
    // moved "resellers_updated" starts a fetch of the edition configuration. Never fails.
    QCoro::Task<void> checkContentVersion(bool force = false);
    // Forgets every memory copy and checks the content version again; files stay.
    QCoro::Task<void> invalidateAll();
    void invalidateCategoryMemory(qint64 categoryId);
    // Fetches the category's templates past both copies (file copy when offline).
    QCoro::Task<Json> refreshCategoryTemplates(qint64 categoryId);
    // True when the stored templates of the category differ from the server's by count
    // or latest change (or none are stored). Never fails; a failure answers false.
    QCoro::Task<bool> checkCategoryNeedsUpdate(qint64 categoryId);
    // Forgets everything in memory and deletes the catalogue files (only those; any
    // other file in the folder stays).
    void clearAllCaches();
    // Makes every sign-out (asked or forced) clear the cache. Called once at start-up.
    static void installSignOutHook();

    static QString cacheFolder(); // "<files>/cache"

    // ---- test seams ----
    void resetForTesting(); // memory, content version and asked flag cleared; files stay
    void setLogSinkForTesting(std::function<void(const QString&)> sink);

private:
    struct Entry;
    struct State;
    ApiCacheService();
    QCoro::Task<Json> serve(Entry entry);
    QCoro::Task<Json> fetchAndSave(Entry entry);
    void ensureContentVersion();
    QString stamp(const std::vector<const char*>& names) const;
    std::optional<Json> readCacheFile(const QString& fileName) const;
    void writeCacheFile(const QString& fileName, const Json& document) const;
    void log(const QString& line) const;

    std::unique_ptr<State> state_;
};
