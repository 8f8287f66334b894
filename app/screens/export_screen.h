#pragma once

#include "app/screens/project_page_slot.h"

// The export of one project to a news video (its settings and the run come with the
// export itself; for now the page shows what it was opened with).
class ExportScreen : public ProjectPageSlot {
    Q_OBJECT
public:
    explicit ExportScreen(const ProjectModel& project, QWidget* parent = nullptr)
        : ProjectPageSlot(QStringLiteral("ExportScreen"), QStringLiteral("Export Video"), project, parent)
    {
    }
};
