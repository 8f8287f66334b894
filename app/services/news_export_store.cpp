#include "app/services/news_export_store.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <qcoro/qcorotask.h>

#include <stdexcept>

#include "app/models/json_read.h"
#include "app/utils/app_dirs.h"
#include "app/utils/atomic_json_file.h"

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
        if (const Json* n = jsonread::find(entry, "sizeBytes"))
            e.sizeBytes = n->get<qint64>();
        if (const Json* n = jsonread::find(entry, "createdAt"))
            e.createdAtMs = n->get<qint64>();
        items.push_back(std::move(e));
    }
    items_ = std::move(items);
    loaded_ = true;
}

QCoro::Task<void> NewsExportStore::add(QString filePath, QString projectId, QString projectName)
{
    auto load = ensureLoaded();
    co_await load;
    for (const UnsentNewsExport& e : items_)
        if (e.filePath == filePath)
            co_return;
    UnsentNewsExport entry;
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    entry.id = QStringLiteral("nx_%1").arg(now);
    entry.projectId = projectId;
    entry.projectName = projectName;
    entry.filePath = filePath;
    const QFileInfo info(filePath);
    entry.sizeBytes = info.isFile() ? info.size() : 0;
    entry.createdAtMs = now;
    items_.insert(items_.begin(), entry);
    auto saving = saveAndNotify();
    co_await saving;
}

QCoro::Task<void> NewsExportStore::removeByPath(QString filePath)
{
    auto load = ensureLoaded();
    co_await load;
    const auto removed = std::erase_if(items_, [&](const UnsentNewsExport& e) { return e.filePath == filePath; });
    if (removed == 0)
        co_return;
    auto saving = saveAndNotify();
    co_await saving;
}

QCoro::Task<void> NewsExportStore::saveAndNotify()
{
    Json list = Json::array();
    for (const UnsentNewsExport& e : items_)
        list.push_back({{"id", e.id.toStdString()},
                        {"projectId", e.projectId.toStdString()},
                        {"projectName", e.projectName.toStdString()},
                        {"filePath", e.filePath.toStdString()},
                        {"sizeBytes", e.sizeBytes},
                        {"createdAt", e.createdAtMs}});
    auto write = AtomicJsonFile::write(storeFile(), list);
    if (!co_await write)
        throw std::runtime_error("cannot save " + storeFile().toStdString());
    const auto listeners = listeners_;
    for (const auto& listener : listeners)
        listener();
}

void NewsExportStore::resetForTesting()
{
    loaded_ = false;
    items_.clear();
}
