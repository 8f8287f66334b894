#include "app/services/saved_parts_store.h"

#include <QDateTime>
#include <QPointer>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <exception>
#include <utility>
#include <vector>

#include "app/models/project_model.h"
#include "app/models/saved_video_part.h"
#include "app/utils/app_logger.h"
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
    ProjectModel* project = project_;
    // Kept with their places: a write that fails puts them back, so the list never
    // says otherwise than the project file.
    std::vector<std::pair<size_t, SavedVideoPart>> taken;
    auto& parts = project->savedParts;
    for (size_t i = 0, at = 0; i < parts.size(); ++at) {
        if (parts[i].id == id) {
            taken.emplace_back(at, std::move(parts[i]));
            parts.erase(parts.begin() + qsizetype(i));
        } else {
            ++i;
        }
    }
    emit changed();
    auto write = persist();
    if (co_await write)
        co_return true;
    if (project_ == project && !taken.empty()) {
        auto& now = project->savedParts;
        for (auto& [at, part] : taken)
            now.insert(now.begin() + qsizetype(std::min(at, now.size())), std::move(part));
        emit changed();
    }
    co_return false;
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
