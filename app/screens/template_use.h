#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>

#include "app/utils/template_record.h"

class QWidget;
struct ProjectTypeConfig;

// The end of every browsing screen: a tapped template becomes the screen's result (pick
// mode) or a new project that opens in the editor. Screens differ only in their policy.
struct TemplateUsePolicy {
    enum class OpenEditor { clearToFirstRoute, pushOnTop };
    bool pickMode = false;       // close the screen with the template source map
    bool progressDialog = false; // a spinner covers the window while the project is made
    OpenEditor open = OpenEditor::clearToFirstRoute;
};

namespace TemplateUse {

// Converts the record (remembering its subcategory); in pick mode closes `screen` with
// the source map; otherwise fetches the graphics (a cancel ends quietly), creates the
// project and opens the editor. A failed creation shows a snack bar with a friendly
// sentence on every screen. Nothing happens after a wait once `screen` has gone.
QCoro::Task<void> useTemplate(QWidget* screen, TemplateRecord record, TemplateUsePolicy policy);
// Pushes `child` above the page that holds `screen` and waits for it; in pick mode a
// source map it closes with closes that page in turn with the same map.
QCoro::Task<void> openAndForward(QWidget* screen, QWidget* child, bool pickMode);
// The heart of a card: toggles the favourite and, when the page that holds `screen` is
// still shown, tells `done` the record's id text and whether it is now a favourite. A
// failed toggle changes nothing.
void toggleFavourite(QWidget* screen, TemplateRecord record, std::function<void(const QString& id, bool now)> done);
// The same from a blank source of the size, without the graphics step.
QCoro::Task<void> startBlank(QWidget* screen, const ProjectTypeConfig& size, TemplateUsePolicy policy);

} // namespace TemplateUse
