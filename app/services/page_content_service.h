#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <optional>

// The texts the administrators publish for the legal and information pages
// ("about_us", "terms", "privacy_policy", "refund_policy", "copyright").
//
// The last good copy of each page is kept in <files>/cache/page_<slug>.json as
// {"content", "title"}, written through AtomicJsonFile, so a page still shows a text
// when the backend cannot be reached or answers without one.
class PageContentService {
public:
    // GET "pages/get?slug=<slug>": the page text when the reply has status true and a
    // non-empty "content" (the cache is refreshed; a failed write is ignored); otherwise
    // the cached text. Nothing when neither has a non-empty text. Never fails.
    static QCoro::Task<std::optional<QString>> getContent(QString slug);

    // <files>/cache/page_<slug>.json; empty for a slug that is not a plain name.
    static QString cacheFile(const QString& slug);
};
