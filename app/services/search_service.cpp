/*
 * Answers a text search from the server or, failing that, from the cached category tree, and keeps
 * the list of recent searches for the process. search() cleans the text, asks the server, and
 * hands the same cleaned text to searchCachedTree when the reply has no true status or an
 * exception is thrown. The recent list is one static object; recent, addRecent, removeRecent and
 * clearRecent first await ensureRecentLoaded, so that no change is made before the file's content
 * is in. Changes are made in memory and then the whole list is written.
 */
#include "app/services/search_service.h"

#include <QDebug>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <coroutine>
#include <utility>
#include <optional>
#include <vector>

#include "app/services/api_cache_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/services/auth_service.h"
#include "app/services/endpoint_helpers.h"
#include "app/utils/atomic_json_file.h"
#include "app/models/browse_records.h"

using Json = nlohmann::ordered_json;

namespace {
constexpr int kRecentSearchMax = 10;

struct RecentSearches {
    QStringList list;
    bool loaded = false;
    bool loading = false;
    // Operations that came while the one load of the process runs; resumed by it.
    std::vector<std::coroutine_handle<>> waiters;
};

RecentSearches& recentSearchState()
{
    static RecentSearches state;
    return state;
}

struct RecentLoadWait {
    // Once `loaded` is set nobody suspends here, so no handle can join the list after
    // loadRecentOnce has taken it over for resuming.
    bool await_ready() const noexcept { return recentSearchState().loaded; }
    void await_suspend(std::coroutine_handle<> waiter) { recentSearchState().waiters.push_back(waiter); }
    void await_resume() const noexcept {}
};

// Takes the path by value because ensureRecentLoaded drops the returned task, and the coroutine
// may still be running when that call's temporary is gone. An entry that is no string is kept as
// its JSON text, so 12 becomes "12".
QCoro::Task<void> loadRecentOnce(QString path)
{
    QStringList loaded;
    try {
        auto read = AtomicJsonFile::read(path);
        const Json document = co_await std::move(read);
        if (document.is_array())
            for (const Json& entry : document)
                loaded << (entry.is_string() ? QString::fromStdString(entry.get<std::string>())
                                             : QString::fromStdString(entry.dump()));
    } catch (...) {
        loaded.clear(); // an unreadable file starts the list empty
    }
    RecentSearches& state = recentSearchState();
    state.list = loaded;
    state.loaded = true;
    // The list and the flag are set before this point because a waiter goes on inside resume() and
    // uses them at once. The handles are moved out first, so the loop runs over a vector of its
    // own.
    const std::vector<std::coroutine_handle<>> waiters = std::exchange(state.waiters, {});
    for (std::coroutine_handle<> waiter : waiters)
        waiter.resume();
}

// Every token occurs somewhere in the joined, lower-cased fields.
bool searchMatches(const QStringList& tokens, const QStringList& fields)
{
    // The joining blank keeps fields apart: a token holds no blank, so it cannot match across the
    // end of one field and the start of the next.
    const QString haystack = fields.join(QLatin1Char(' ')).toLower();
    for (const QString& token : tokens)
        if (!haystack.contains(token))
            return false;
    return true;
}

// Repeated words count once: "Eid Card eid" gives "eid" and "card". The tokens are lower-cased
// because searchMatches compares them with lower-cased fields.
QStringList searchTokens(const QString& query)
{
    QStringList tokens;
    for (const QString& piece : query.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (!tokens.contains(piece))
            tokens << piece;
    return tokens;
}

QStringList searchFields(const Json& record, std::initializer_list<const char*> keys)
{
    QStringList fields;
    for (const char* key : keys)
        if (std::optional<QString> v = BrowseRecords::optText(record, key))
            fields << *v;
    return fields;
}
} // namespace

QString SearchService::normalise(const QString& text)
{
    static const QRegularExpression runs(QStringLiteral("\\s+"));
    return text.trimmed().replace(runs, QStringLiteral(" "));
}

QCoro::Task<SearchResult> SearchService::search(QString text)
{
    const QString query = normalise(text);
    if (query.isEmpty())
        co_return SearchResult{};
    try {
        auto request = AuthService::instance().searchLibrary(query);
        const Json reply = co_await std::move(request);
        if (endpoint::statusTrue(reply)) {
            SearchResult result;
            result.query = query;
            result.categories = BrowseRecords::listOf(reply, "categories");
            result.subcategories = BrowseRecords::listOf(reply, "subcategories");
            result.templates = BrowseRecords::listOf(reply, "templates");
            co_return result;
        }
        qInfo().noquote() << "[Search] server said no: " + BrowseRecords::text(reply, "message");
    } catch (...) {
        qInfo().noquote() << "[Search] server unreachable, using cached tree: "
                                 + AppErrorHooks::describe(std::current_exception());
    }
    // The fallback stands after the try block because co_await is not allowed inside a catch
    // handler. A refusal by the server and an exception both arrive here.
    auto offline = searchCachedTree(query);
    co_return co_await std::move(offline);
}

QCoro::Task<SearchResult> SearchService::searchCachedTree(QString query)
{
    SearchResult result;
    result.query = query;
    result.offline = true;
    const QStringList tokens = searchTokens(query);
    try {
        auto tree = ApiCacheService::instance().getCategories();
        const Json reply = co_await std::move(tree);
        for (const TemplateRecord& category : BrowseRecords::listOf(reply, "categories")) {
            const TemplateRecords subs = BrowseRecords::listOf(*category, "subcategories");
            // Collects every subcategory, matching or not, so that a category found by its own
            // name comes with its full list.
            Json subList = Json::array();
            for (const TemplateRecord& sub : subs) {
                subList.push_back(*sub);
                if (!searchMatches(tokens, searchFields(*sub, {"name", "keywords"})))
                    continue;
                Json matched = *sub;
                // The record is const, and operator[] on a const JSON object must not be asked for
                // a missing key; a missing id or name becomes null instead.
                matched["category_id"] = category->contains("id") ? (*category)["id"] : Json();
                matched["category_name"] = category->contains("name") ? (*category)["name"] : Json();
                result.subcategories.push_back(std::make_shared<const Json>(std::move(matched)));
            }
            if (searchMatches(tokens, searchFields(*category, {"name"}))) {
                Json matched = *category;
                matched["subcategories"] = subList;
                result.categories.push_back(std::make_shared<const Json>(std::move(matched)));
            }
        }
    } catch (...) {
        // Matches found before the exception stay in the result, so the caller gets a partial or
        // empty offline answer and no error.
        qInfo().noquote() << "[Search] cached tree unavailable: " + AppErrorHooks::describe(std::current_exception());
    }
    co_return result;
}

QString SearchService::recentPath()
{
    return AppDirs::files() + QStringLiteral("/tarnwick_recent_searches.json");
}

QCoro::Task<void> SearchService::ensureRecentLoaded()
{
    RecentSearches& state = recentSearchState();
    // The first caller starts the load; later ones find `loading` set and only wait. When the load
    // ends without suspending, `loaded` is already true at the co_await below.
    if (!state.loaded && !state.loading) {
        state.loading = true;
        loadRecentOnce(recentPath());
    }
    co_await RecentLoadWait{};
}

QCoro::Task<void> SearchService::saveRecent()
{
    Json document = Json::array();
    for (const QString& entry : recentSearchState().list)
        document.push_back(entry.toStdString());
    auto write = AtomicJsonFile::write(recentPath(), document);
    co_await std::move(write); // a failed write keeps the change in memory
}

QCoro::Task<QStringList> SearchService::recent()
{
    co_await ensureRecentLoaded();
    QStringList copy = recentSearchState().list;
    co_return copy;
}

QCoro::Task<void> SearchService::addRecent(QString text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        co_return;
    co_await ensureRecentLoaded();
    QStringList& list = recentSearchState().list;
    // An older entry that differs only in case gives way to the new spelling: "RAIN" added to
    // "Eid", "rain" leaves "RAIN", "Eid".
    list.removeIf([&](const QString& old) { return old.toLower() == entry.toLower(); });
    list.prepend(entry);
    // A loop, since the loaded file is taken as it is and may hold more than the maximum.
    while (list.size() > kRecentSearchMax)
        list.removeLast();
    co_await saveRecent();
}

QCoro::Task<void> SearchService::removeRecent(QString text)
{
    co_await ensureRecentLoaded();
    // Matches the exact text, case included, unlike the comparison in addRecent.
    recentSearchState().list.removeAll(text);
    co_await saveRecent();
}

QCoro::Task<void> SearchService::clearRecent()
{
    co_await ensureRecentLoaded();
    recentSearchState().list.clear();
    co_await saveRecent();
}

void SearchService::resetForTesting()
{
    RecentSearches& state = recentSearchState();
    state.list.clear();
    state.loaded = false;
    state.loading = false;
    state.waiters.clear();
}
