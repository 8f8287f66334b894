#pragma once
// "Clear & Duplicate": lists the media of a project with a tick each; ticked media is
// left out of the copy.

#include <qcoro/qcorofwd.h>

#include <QPixmap>

#include <optional>
#include <vector>

#include "app/screens/project_media_entries.h"

class QColor;
class QWidget;

class ProjectDuplicateSheet {
public:
    // The ticks in entry order when the main button closed the sheet; none when it was
    // closed without a choice. The ticks start as each entry's defaultClear.
    static QCoro::Task<std::optional<std::vector<bool>>> ask(QWidget* context, std::vector<ProjectMediaEntry> entries);

    static QPixmap icon(ProjectMediaEntry::Icon icon, int size, const QColor& colour);
};
