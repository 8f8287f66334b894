#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The graphics step of using a template: the empty text when the template has no
// graphics, the local graphics file when it is cached or was downloaded, none when the
// user cancelled the download dialog.
QCoro::Task<std::optional<QString>> downloadTemplateGfx(QWidget* context, nlohmann::ordered_json source);

// Test seam: replaces the step (null restores it).
using GfxDownloadStep = std::function<QCoro::Task<std::optional<QString>>(QWidget*, nlohmann::ordered_json)>;
void setGfxDownloadStepForTesting(GfxDownloadStep step);
