/*
 * Fetches a page's text from the backend by its slug and falls back to a copy on disk. A usable
 * reply is stored before its text is returned; an exception or an unusable reply leads to the
 * stored copy instead. Failures end as an empty result, not as an exception.
 */
#include "app/services/page_content_service.h"

#include <QDebug>
#include <QDir>
#include <QRegularExpression>

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/services/api_service.h"
#include "app/utils/app_dirs.h"
#include "app/services/app_error_hooks.h"
#include "app/utils/atomic_json_file.h"

namespace {

using PageJson = nlohmann::ordered_json;

// The page object of a good reply with a non-empty text, else null.
const PageJson* publishedPage(const PageJson& reply)
{
    // Types are checked before values are read, so an odd reply counts as unpublished instead of
    // throwing. A status of 1 is not accepted for true.
    auto status = reply.find("status");
    auto page = reply.find("page");
    if (status == reply.end() || !status->is_boolean() || !status->get<bool>() || page == reply.end() || !page->is_object())
        return nullptr;
    auto content = page->find("content");
    if (content == page->end() || !content->is_string() || content->get<std::string>().empty())
        return nullptr;
    // Points into `reply` and is valid only as long as that lives.
    return &*page;
}

QCoro::Task<void> storePageCopy(QString slug, PageJson page)
{
    const QString file = PageContentService::cacheFile(slug);
    if (file.isEmpty() || !QDir().mkpath(QFileInfo(file).absolutePath()))
        co_return;
    auto title = page.find("title");
    // Relies on `publishedPage` having found a text in "content". A title that is absent or not a
    // string is stored as null.
    PageJson copy{{"content", page["content"]},
                  {"title", title != page.end() && title->is_string() ? *title : PageJson(nullptr)}};
    try {
        QCoro::Task<bool> write = AtomicJsonFile::write(file, copy);
        co_await write; // a failed write only loses the offline copy
    } catch (...) {
    }
}

QCoro::Task<std::optional<QString>> readPageCopy(QString slug)
{
    const QString file = PageContentService::cacheFile(slug);
    if (file.isEmpty())
        co_return std::nullopt;
    QCoro::Task<PageJson> read = AtomicJsonFile::read(file, AtomicJsonFile::Shape::Object);
    const PageJson cached = co_await read;
    // A copy that is absent or has no text in "content" reads as nothing.
    auto content = cached.is_object() ? cached.find("content") : cached.end();
    if (!cached.is_object() || content == cached.end() || !content->is_string())
        co_return std::nullopt;
    co_return QString::fromStdString(content->get<std::string>());
}

} // namespace

QString PageContentService::cacheFile(const QString& slug)
{
    // Without dots and slashes a slug cannot lead out of the cache folder: "about_us" gives
    // page_about_us.json, "../x" gives an empty path, and both helpers above then skip the disk.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-]+$"));
    if (!plain.match(slug).hasMatch())
        return {};
    return AppDirs::files() + QStringLiteral("/cache/page_") + slug + QStringLiteral(".json");
}

QCoro::Task<std::optional<QString>> PageContentService::getContent(QString slug)
{
    std::optional<QString> text;
    try {
        QCoro::Task<ApiService::Json> call = ApiService::instance().get(QStringLiteral("pages/get?slug=") + slug);
        const ApiService::Json reply = co_await std::move(call);
        if (const PageJson* page = publishedPage(reply)) {
            // Set before the copy is stored, so a failure while storing still returns the fresh
            // text.
            text = QString::fromStdString((*page)["content"].get<std::string>());
            QCoro::Task<void> store = storePageCopy(slug, *page);
            co_await store;
        }
    } catch (...) {
        qDebug().noquote() << "PageContentService.getContent(" + slug + ") API error:"
                           << AppErrorHooks::describe(std::current_exception());
    }
    if (!text) {
        QCoro::Task<std::optional<QString>> cached = readPageCopy(slug);
        text = co_await cached;
    }
    // Only a cached text can be empty here; it counts as none.
    if (text && text->isEmpty())
        text.reset();
    co_return text;
}
