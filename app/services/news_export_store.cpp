#include "app/services/news_export_store.h"

#include <QFile>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/json_read.h"
#include "app/services/app_dirs.h"

NewsExportStore& NewsExportStore::instance()
{
    static NewsExportStore store;
    return store;
}

QString NewsExportStore::storeFile()
{
    QString path = AppDirs::files() + QStringLiteral("/tarnwick_unsent_news.json");
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path;
}

QCoro::Task<void> NewsExportStore::ensureLoaded()
{
    if (loaded_)
        co_return;
    QFile file(storeFile());
    if (!file.exists()) {
        loaded_ = true;
        co_return;
    }
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("cannot read " + storeFile().toStdString() + ": " + file.errorString().toStdString());
    const Json doc = jsonread::parseDocument(file.readAll().toStdString());
    if (!doc.is_array())
        throw std::runtime_error(storeFile().toStdString() + " holds no list");
    std::vector<UnsentNewsExport> items;
    for (const Json& entry : doc) {
        if (!entry.is_object())
            continue;
        UnsentNewsExport e;
        e.id = jsonread::textForm(jsonread::find(entry, "id"));
        e.projectId = jsonread::textForm(jsonread::find(entry, "projectId"));
        if (const Json* name = jsonread::find(entry, "projectName"))
            e.projectName = jsonread::textForm(name);
        e.filePath = jsonread::textForm(jsonread::find(entry, "filePath"));
        for (const char* key : {"sizeBytes", "createdAt"})
            if (const Json* n = jsonread::find(entry, key); n && !n->is_number())
                throw std::runtime_error(std::string(key) + " is no number");
        items.push_back(std::move(e));
    }
    items_ = std::move(items);
    loaded_ = true;
}

void NewsExportStore::resetForTesting()
{
    loaded_ = false;
    items_.clear();
}
