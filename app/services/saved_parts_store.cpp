#include "app/services/saved_parts_store.h"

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
