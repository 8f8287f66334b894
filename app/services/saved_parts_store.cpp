#include "app/services/saved_parts_store.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/services/app_logger.h"
#include "app/services/project_service.h"

namespace {

SavedPartsStore::Writer& savedPartsWriter()
{
    static SavedPartsStore::Writer writer;
    return writer;
}

} // namespace

void SavedPartsStore::setWriterForTesting(Writer writer)
{
    savedPartsWriter() = std::move(writer);
}

bool SavedPartsStore::hasParts() const
{
    return project_ && !project_->savedParts.empty();
}

int SavedPartsStore::count() const
{
    return project_ ? int(project_->savedParts.size()) : 0;
}

QCoro::Task<bool> SavedPartsStore::add(SavedVideoPart part)
{
    if (!project_)
        co_return false;
    project_->savedParts.insert(project_->savedParts.begin(), std::move(part));
    emit changed();
    auto write = persist();
    co_return co_await write;
}

QCoro::Task<bool> SavedPartsStore::remove(QString id)
{
    if (!project_)
        co_return false;
    auto& parts = project_->savedParts;
    parts.erase(std::remove_if(parts.begin(), parts.end(), [&](const SavedVideoPart& p) { return p.id == id; }),
                parts.end());
    emit changed();
    auto write = persist();
    co_return co_await write;
}

QCoro::Task<bool> SavedPartsStore::persist()
{
    if (!project_)
        co_return false;
    project_->modifiedAt = QDateTime::currentDateTime();
    try {
        auto write = savedPartsWriter() ? savedPartsWriter()(*project_) : ProjectService::saveProject(*project_);
        co_await write;
        co_return true;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("Saved parts"), QStringLiteral("Cannot write the project: ") + QString::fromUtf8(e.what()));
    }
    co_return false;
}

SavedPartsStore& SavedPartsStore::instance()
{
    static SavedPartsStore store;
    return store;
}

void SavedPartsStore::bind(ProjectModel* project)
{
    if (project_ == project)
        return;
    project_ = project;
    emit changed();
}

void SavedPartsStore::unbind()
{
    if (!project_)
        return;
    project_ = nullptr;
    emit changed();
}
