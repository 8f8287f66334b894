#pragma once

#include "app/screens/project_page_slot.h"

// Sends a whole project (source clips and project file) to the agency (the transfer
// comes with the upload itself; for now the page shows what it was opened with).
class UploadProjectScreen : public ProjectPageSlot {
    Q_OBJECT
public:
    explicit UploadProjectScreen(const ProjectModel& project, QWidget* parent = nullptr)
        : ProjectPageSlot(QStringLiteral("UploadProjectScreen"), QStringLiteral("Send whole project"), project, parent)
    {
    }
};
