#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QStringList>

#include "app/utils/template_record.h"

// One search's answer: the matched category, subcategory and template records, and
// whether it came from the cached category tree (offline).
struct SearchResult {
    QString query;
    TemplateRecords categories;
    TemplateRecords subcategories;
    TemplateRecords templates;
    bool offline = false;
    bool isEmpty() const { return categories.empty() && subcategories.empty() && templates.empty(); }
};

// Searches the backend first and, when it refuses or cannot be reached, the cached
// category tree; keeps the process-wide recent searches in
// "<files>/tarnwick_recent_searches.json" (at most 10, newest first).
class SearchService {
public:
    // Never fails. Blank-only text gives the empty result without asking anybody.
    static QCoro::Task<SearchResult> search(QString text);
    // Trims and joins runs of white space into one blank.
    static QString normalise(const QString& text);

    static QCoro::Task<QStringList> recent();
    static QCoro::Task<void> addRecent(QString text);
    static QCoro::Task<void> removeRecent(QString text);
    static QCoro::Task<void> clearRecent();
    static QString recentPath();

    // Test seam: forgets the list in memory so the next use loads the file again.
    static void resetForTesting();

private:
    static QCoro::Task<void> ensureRecentLoaded();
    static QCoro::Task<void> saveRecent();
    static QCoro::Task<SearchResult> searchCachedTree(QString query);
};
