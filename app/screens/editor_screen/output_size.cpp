#include "app/screens/editor_screen/output_size.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <QPointer>

#include "app/models/project_defaults_service.h"
#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_canvas_sync.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/project_size_picker_dialog.h"
#include "app/utils/app_logger.h"
#include "app/models/global_logo_state.h"
#include "app/widgets/reported_task.h"

namespace {
QCoro::Task<void> storeLastOutputSize(const ProjectModel& project)
{
    auto save = ProjectDefaultsService::saveLastOutputResolution(OutputSizeOptions::typeKey(project), project.overrideWidth,
                                                                 project.overrideHeight);
    const DefaultsStatus status = co_await save;
    if (!status.ok())
        AppLogger::info(QStringLiteral("Editor"), QStringLiteral("[Editor] last output size not stored: ") + status.error);
}

bool stationLogoSet()
{
    const GlobalLogoState& logo = GlobalLogoState::instance();
    return logo.logoPath && !logo.logoPath->isEmpty();
}
} // namespace

QCoro::Task<void> OutputSize::promptSizeIfUnlocked(EditorScreen& screen)
{
    QPointer<EditorScreen> self(&screen);
    if (!screen.mounted() || screen.project().sizeLocked)
        co_return;
    const std::vector<ResOption> options = OutputSizeOptions::forProject(screen.project());
    if (options.empty()) {
        screen.project().sizeLocked = true;
        screen.scheduleAutoSave();
        co_return;
    }
    const ResOption start = OutputSizeOptions::startOption(options, screen.project());
    auto ask = ProjectSizePickerDialog::ask(&screen, options, start);
    const std::optional<ResOption> chosen = co_await ask;
    if (!self || !screen.mounted())
        co_return;
    ProjectModel& project = screen.project();
    OutputSizeOptions::write(project, chosen.value_or(start));
    project.sizeLocked = true;
    auto store = storeLastOutputSize(project);
    co_await store;
    if (!self || !screen.mounted())
        co_return;
    screen.rebuild();
    screen.scheduleAutoSave();
    screen.canvasSync().applyBridgeOutputScale();
    const auto& inputs = screen.currentStep().inputs();
    for (int i = 0; i < int(inputs.size()); ++i)
        if (inputs[size_t(i)].type == InputType::textInput)
            runReported(screen.canvasSync().sendTextUpdate(i), nullptr, "[Editor]");
}

QCoro::Task<void> OutputSize::chooseInSelector(EditorScreen& screen, ResOption option)
{
    QPointer<EditorScreen> self(&screen);
    ProjectModel& project = screen.project();
    if (stationLogoSet()) {
        project.saveLogoPositionForCurrentRatio();
        auto save = ProjectDefaultsService::saveGlobalLogoPosition(project.currentRatioLabel(), project.logoPosX(),
                                                                   project.logoPosY(), project.logoScale());
        co_await save;
        if (!self)
            co_return;
    }
    OutputSizeOptions::write(project, option);
    auto store = storeLastOutputSize(project);
    co_await store;
    if (!self)
        co_return;
    if (stationLogoSet()) {
        const QString label = project.currentRatioLabel();
        auto read = ProjectDefaultsService::getGlobalLogoPosition(label);
        const DefaultsReply<nlohmann::ordered_json> stored = co_await read;
        if (!self)
            co_return;
        if (stored.value && stored.value->is_object()) {
            const auto& v = *stored.value;
            const double x = v.value("posX", 0.5);
            const double y = v.value("posY", 0.5);
            const double scale = v.value("scale", 0.15);
            project.writeCurrentPos(x, y, scale);
            GlobalLogoState::instance().positions[label] = LogoPosition{x, y, scale};
        }
    }
    if (screen.mounted())
        onSelectorChanged(screen);
}

void OutputSize::onSelectorChanged(EditorScreen& screen)
{
    screen.sendLogoToBridge();
    screen.canvasSync().applyBridgeOutputScale();
    screen.scheduleAutoSave();
    screen.rebuild();
}
