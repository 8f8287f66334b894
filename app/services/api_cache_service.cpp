/*
 * Serves catalogue replies from memory, then from a file, then from the backend, comparing the
 * stamps a copy was saved under with those of the current content version. The catalogue getters
 * only describe their reply in an Entry; serve() picks the source, and fetchAndSave() fetches,
 * stamps and stores, or falls back to the file. checkContentVersion() moves the current stamps,
 * which makes older copies stale without deleting them. The memory copies, the content version and
 * the asked flag sit in one State that all of these share.
 */
#include "app/services/api_cache_service.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <map>
#include <optional>
#include <vector>

#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/services/reseller_config_service.h"
#include "app/utils/json_reader.h"

using Json = ApiCacheService::Json;

// Describes one catalogue reply: where its copies are kept, which stamps decide its freshness and
// how it is fetched. The memory key and the file name may differ: category 7 is "templates_cat_7"
// in memory and "category_templates_7" on disk.
struct ApiCacheService::Entry {
    QString memoryKey;
    QString fileName;
    std::vector<const char*> stampNames;
    std::function<QCoro::Task<Json>()> fetch;
    // Belongs to the caller and is written during the wait; null when the caller does not ask.
    bool* servedStored = nullptr;
};

struct ApiCacheService::State {
    std::map<QString, Json> memory;
    // Unset means the disk has not been consulted; an empty object means it was and held no
    // version, so ensureContentVersion() does not read it again.
    std::optional<Json> contentVersion;
    // Stays set after a failed or refused check too, so an unforced check does not ask again.
    bool asked = false;
    std::function<void(const QString&)> logSink;
};

using endpoint::statusTrue;

namespace {

const char kContentVersionFile[] = "content_version";
const std::vector<const char*> kTemplates{"templates_updated"};
const std::vector<const char*> kCategories{"categories_updated", "subcategories_updated"};
const std::vector<const char*> kSubcategoryTemplates{"templates_updated", "subcategories_updated"};
// The home reply goes stale as soon as any one of these four stamps moves.
const std::vector<const char*> kHome{"templates_updated", "categories_updated", "subcategories_updated",
                                     "ads_updated"};

// The text form of a stamp value of any kind; missing or null is the empty text.
std::string textForm(const Json& document, const char* name)
{
    // Comparing texts lets the number 5 and the text "5" count as the same stamp.
    auto it = document.find(name);
    if (it == document.end() || it->is_null())
        return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

QString failureText(std::exception_ptr failure)
{
    return AppErrorHooks::describe(failure);
}

// Clearing goes by these names, so a new kind of cache file must be added here or it survives
// clearAllCaches().
bool isCatalogueFile(const QString& name)
{
    static const QStringList exact{QStringLiteral("content_version.json"), QStringLiteral("home_data.json"),
                                   QStringLiteral("categories.json"), QStringLiteral("free_templates.json"),
                                   QStringLiteral("ad_settings.json")};
    static const QStringList prefixes{QStringLiteral("templates_sub_"), QStringLiteral("category_templates_"),
                                      QStringLiteral("subcategory_detail_")};
    if (!name.endsWith(QLatin1String(".json")))
        return false;
    if (exact.contains(name))
        return true;
    for (const QString& prefix : prefixes)
        if (name.startsWith(prefix))
            return true;
    return false;
}

} // namespace

ApiCacheService& ApiCacheService::instance()
{
    static ApiCacheService service;
    return service;
}

ApiCacheService::ApiCacheService() : state_(std::make_unique<State>()) {}
// Defined here because State must be a complete type where its unique_ptr is destroyed.
ApiCacheService::~ApiCacheService() = default;

QString ApiCacheService::cacheFolder()
{
    return AppDirs::files() + QStringLiteral("/cache");
}

void ApiCacheService::log(const QString& line) const
{
    if (state_->logSink)
        state_->logSink(line);
    else
        qInfo().noquote() << line;
}

// ---- files ----

std::optional<Json> ApiCacheService::readCacheFile(const QString& fileName) const
{
    QFile file(cacheFolder() + QLatin1Char('/') + fileName + QStringLiteral(".json"));
    // A missing file is an ordinary miss and is not logged; one that cannot be opened or parsed is
    // logged and then counts as a miss too.
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        log(QStringLiteral("_readCacheFile(%1) error: %2").arg(fileName, file.errorString()));
        return std::nullopt;
    }
    const QByteArray text = file.readAll();
    if (text.isEmpty())
        return std::nullopt;
    JsonReadFailure failure;
    std::optional<Json> parsed = readJson(text, kJsonFileCap, &failure);
    // Callers look fields up in the result by name, so any other JSON value is turned away here.
    if (!parsed || !parsed->is_object()) {
        log(QStringLiteral("_readCacheFile(%1) error: %2").arg(fileName, parsed ? QStringLiteral("not a JSON object") : failure.reason));
        return std::nullopt;
    }
    return parsed;
}

void ApiCacheService::writeCacheFile(const QString& fileName, const Json& document) const
{
    if (!QDir().mkpath(cacheFolder())) {
        log(QStringLiteral("_writeCacheFile(%1) error: cannot create %2").arg(fileName, cacheFolder()));
        return;
    }
    // Written beside the old copy and renamed over it: a crash leaves the old copy or
    // the new one, never a torn file.
    QSaveFile file(cacheFolder() + QLatin1Char('/') + fileName + QStringLiteral(".json"));
    // Without the fallback, a folder that cannot take the temporary file makes open() fail instead
    // of letting the old copy be overwritten in place.
    file.setDirectWriteFallback(false);
    // Invalid UTF-8 is written as the replacement character; the default handler would throw.
    const std::string text = document.dump(-1, ' ', false, Json::error_handler_t::replace);
    // A failed write is only logged: the caller still gets its reply, and the memory copy is
    // already in place.
    if (!file.open(QIODevice::WriteOnly) || file.write(text.data(), qint64(text.size())) != qint64(text.size())
        || !file.commit())
        log(QStringLiteral("_writeCacheFile(%1) error: %2").arg(fileName, file.errorString()));
}

// ---- stamps ----

void ApiCacheService::ensureContentVersion()
{
    if (state_->contentVersion)
        return;
    state_->contentVersion = readCacheFile(QLatin1String(kContentVersionFile)).value_or(Json::object());
}

QString ApiCacheService::stamp(const std::vector<const char*>& names) const
{
    const Json empty = Json::object();
    const Json& cv = state_->contentVersion ? *state_->contentVersion : empty;
    std::string joined;
    for (size_t i = 0; i < names.size(); ++i) {
        // The separator stays even around missing stamps: "5" and nothing give "5|". Without it,
        // "1" with "23" would read the same as "12" with "3".
        if (i > 0)
            joined += '|';
        joined += textForm(cv, names[i]);
    }
    return QString::fromStdString(joined);
}

// ---- serving ----

QCoro::Task<Json> ApiCacheService::serve(Entry entry)
{
    // Loads the version saved on disk when none is held yet; otherwise the stamps would all be
    // empty and stored copies would look stale.
    ensureContentVersion();
    const std::string current = stamp(entry.stampNames).toStdString();
    auto held = state_->memory.find(entry.memoryKey);
    // Set ahead for both stored paths below; fetchAndSave() turns it to false once the network
    // answers.
    if (entry.servedStored)
        *entry.servedStored = true;
    if (held != state_->memory.end() && textForm(held->second, "_cv") == current) {
        Json copy = held->second;
        co_return copy;
    }
    if (std::optional<Json> stored = readCacheFile(entry.fileName); stored && textForm(*stored, "_cv") == current) {
        // Kept in memory, so the next call under the same stamps needs no file read.
        state_->memory[entry.memoryKey] = *stored;
        co_return *stored;
    }
    auto fetched = fetchAndSave(std::move(entry));
    co_return co_await std::move(fetched);
}

QCoro::Task<Json> ApiCacheService::fetchAndSave(Entry entry)
{
    // Taken before the wait. If the version moves while the request is under way, the reply is
    // saved under the older stamps and fetched again next time, instead of passing as newer than
    // it is.
    const QString current = stamp(entry.stampNames);
    Json reply;
    std::exception_ptr failure;
    try {
        auto fetch = entry.fetch;
        reply = co_await fetch();
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<Json> stored = readCacheFile(entry.fileName);
        // With no file copy to fall back on, the caller gets the original failure.
        if (!stored)
            std::rethrow_exception(failure);
        log(QStringLiteral("_fetchAndSave: network failed, using file cache for ") + entry.fileName);
        if (entry.servedStored)
            *entry.servedStored = true;
        // The copy keeps its own "_cv", so an outdated one fails the comparison on the next call
        // and the network is tried again.
        state_->memory[entry.memoryKey] = *stored;
        co_return *stored;
    }
    if (entry.servedStored)
        *entry.servedStored = false;
    // A refused reply still goes to the caller but leaves both stored copies as they were.
    if (statusTrue(reply)) {
        // The stamp becomes part of the reply itself, so callers see the extra "_cv" field as
        // well.
        reply["_cv"] = current.toStdString();
        state_->memory[entry.memoryKey] = reply;
        writeCacheFile(entry.fileName, reply);
    }
    co_return reply;
}

QCoro::Task<Json> ApiCacheService::getCategories()
{
    return serve({QStringLiteral("categories"), QStringLiteral("categories"), kCategories,
                  [] { return AuthService::instance().getPublicCategories(); }});
}

QCoro::Task<Json> ApiCacheService::getTemplatesByCategory(qint64 categoryId, bool* servedStored)
{
    const QString id = QString::number(categoryId);
    return serve({QStringLiteral("templates_cat_") + id, QStringLiteral("category_templates_") + id, kTemplates,
                  [categoryId] { return AuthService::instance().getTemplatesByCategoryPublic(categoryId); },
                  servedStored});
}

QCoro::Task<Json> ApiCacheService::getTemplatesBySubcategory(qint64 subcategoryId)
{
    const QString key = QStringLiteral("templates_sub_") + QString::number(subcategoryId);
    return serve({key, key, kSubcategoryTemplates,
                  [subcategoryId] { return AuthService::instance().getTemplatesBySubcategoryPublic(subcategoryId); }});
}

QCoro::Task<Json> ApiCacheService::getFreeTemplates()
{
    return serve({QStringLiteral("free_templates"), QStringLiteral("free_templates"), kTemplates,
                  [] { return AuthService::instance().getFreeTemplates(); }});
}

QCoro::Task<Json> ApiCacheService::getHomeData()
{
    return serve({QStringLiteral("home_data"), QStringLiteral("home_data"), kHome,
                  [] { return AuthService::instance().getHomeData(); }});
}

QCoro::Task<Json> ApiCacheService::refreshCategoryTemplates(qint64 categoryId)
{
    // This path skips serve(), so the version has to be loaded here, or the reply would be saved
    // under empty stamps.
    ensureContentVersion();
    const QString id = QString::number(categoryId);
    return fetchAndSave({QStringLiteral("templates_cat_") + id, QStringLiteral("category_templates_") + id, kTemplates,
                         [categoryId] { return AuthService::instance().getTemplatesByCategoryPublic(categoryId); }});
}

void ApiCacheService::invalidateCategoryMemory(qint64 categoryId)
{
    // The file copy remains, so the next read may still be served from it while its stamps are
    // current.
    state_->memory.erase(QStringLiteral("templates_cat_") + QString::number(categoryId));
}

// ---- content version ----

QCoro::Task<void> ApiCacheService::checkContentVersion(bool force)
{
    if (!force && state_->asked)
        co_return;
    state_->asked = true; // before asking: concurrent checks ask once
    try {
        Json reply = co_await AuthService::instance().getContentVersion();
        // A refused check changes nothing: the version already held stays in use.
        if (!statusTrue(reply))
            co_return;
        // Read before the new version is written over it; afterwards both sides would be equal and
        // a move would go unnoticed. With nothing stored, the edition counts as changed.
        const std::optional<Json> stored = readCacheFile(QLatin1String(kContentVersionFile));
        const bool editionChanged =
            !stored || textForm(*stored, "resellers_updated") != textForm(reply, "resellers_updated");
        state_->contentVersion = reply;
        writeCacheFile(QLatin1String(kContentVersionFile), reply);
        log(QStringLiteral("Content version: ") + stamp(kHome));
        // Not awaited here, and a failure inside is only logged, so it cannot spoil the version
        // check. The lambda captures nothing because its closure is gone after this statement,
        // while its coroutine may still be waiting.
        if (editionChanged)
            AppErrorHooks::runGuarded([]() -> QCoro::Task<void> {
                try {
                    co_await ResellerConfigService::instance().getConfig();
                } catch (...) {
                    qWarning().noquote() << "[ResellerConfig] refresh after a content change failed:"
                                         << failureText(std::current_exception());
                }
            }());
    } catch (...) {
        log(QStringLiteral("checkContentVersion error: ") + failureText(std::current_exception()));
        // A version already held is kept; the disk is used only when there is none.
        if (!state_->contentVersion)
            state_->contentVersion = readCacheFile(QLatin1String(kContentVersionFile));
    }
}

QCoro::Task<void> ApiCacheService::invalidateAll()
{
    // The next getter has to go to the file, whose stamps are then compared with whatever version
    // this check leaves in place.
    state_->memory.clear();
    state_->asked = false;
    co_await checkContentVersion(true);
}

QCoro::Task<bool> ApiCacheService::checkCategoryNeedsUpdate(qint64 categoryId)
{
    const QString id = QString::number(categoryId);
    const std::optional<Json> stored = readCacheFile(QStringLiteral("category_templates_") + id);
    // Nothing to compare with, so the answer is given without asking the backend.
    if (!stored)
        co_return true;
    try {
        const Json reply = co_await AuthService::instance().getCategoryCheck(categoryId);
        if (!statusTrue(reply))
            co_return false;
        auto count = [](const Json& document) -> qint64 {
            auto it = document.find("template_count");
            if (it == document.end() || it->is_null())
                return 0;
            // Caught below, so a count of another type in either document answers false. A missing
            // count is 0 and does take part in the comparison.
            if (!it->is_number_integer())
                throw std::runtime_error("template_count is not an integer");
            return it->get<qint64>();
        };
        co_return count(reply) != count(*stored)
            || textForm(reply, "latest_update") != textForm(*stored, "latest_update");
    } catch (...) {
        log(QStringLiteral("checkCategoryNeedsUpdate error: ") + failureText(std::current_exception()));
    }
    co_return false;
}

// ---- clearing ----

void ApiCacheService::clearAllCaches()
{
    // Memory is emptied before the folder is looked at, so it is cleared even when no folder
    // exists.
    state_->memory.clear();
    state_->contentVersion.reset();
    // Lets the next unforced check ask the backend again.
    state_->asked = false;
    const QDir folder(cacheFolder());
    if (!folder.exists())
        return;
    for (const QFileInfo& info : folder.entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (!isCatalogueFile(info.fileName()))
            continue;
        QFile file(info.filePath());
        if (!file.remove()) {
            log(QStringLiteral("clearAllCaches error: ") + file.errorString());
            return;
        }
    }
}

void ApiCacheService::installSignOutHook()
{
    // The hook captures nothing and reaches the service through instance() when it runs.
    AuthService::instance().addSignOutHook([] { ApiCacheService::instance().clearAllCaches(); });
}

void ApiCacheService::resetForTesting()
{
    state_->memory.clear();
    state_->contentVersion.reset();
    state_->asked = false;
    state_->logSink = nullptr;
}

void ApiCacheService::setLogSinkForTesting(std::function<void(const QString&)> sink)
{
    state_->logSink = std::move(sink);
}
