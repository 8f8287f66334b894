/*
 * Routes a template's graphics download to the replacement held in g_step when one is set,
 * otherwise to the modal dialog, and resumes the caller with the awaited answer unchanged.
 */
#include "app/widgets/gfx_download_step.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include "app/widgets/gfx_download_dialog.h"

namespace {
GfxDownloadStep g_step;
} // namespace

void setGfxDownloadStepForTesting(GfxDownloadStep step)
{
    g_step = std::move(step);
}

QCoro::Task<std::optional<QString>> downloadTemplateGfx(QWidget* context, nlohmann::ordered_json source)
{
    if (g_step) {
        auto task = g_step(context, source);
        co_return co_await std::move(task);
    }
    auto dialog = showGfxDownloadDialog(context, source);
    co_return co_await std::move(dialog);
}
