/*
 * Keeps one editor function for the whole process and passes each request on to it; installing
 * another replaces the first.
 */
#include "app/services/studio_editor_opener.h"

#include <qcoro/qcorotask.h>

namespace {

StudioEditorOpener::Open& installedStudioEditor()
{
    static StudioEditorOpener::Open open;
    return open;
}

} // namespace

QCoro::Task<std::optional<StudioData>> StudioEditorOpener::open(QWidget* parent, Request request)
{
    // Calling an empty std::function would throw.
    if (!installedStudioEditor())
        co_return std::nullopt;
    auto task = installedStudioEditor()(parent, std::move(request));
    std::optional<StudioData> result = co_await task;
    co_return result;
}

void StudioEditorOpener::install(Open open)
{
    installedStudioEditor() = std::move(open);
}
