#include "app/screens/editor_screen/opening_checks.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>
#include <qcoro/qcorotimer.h>

#include <QCheckBox>
#include <QLabel>
#include <QTimer>
#include <QVBoxLayout>

#include "app/models/project_model.h"
#include "app/widgets/editor_dialog.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/editor_seams.h"
#include "app/utils/app_logger.h"
#include "app/models/global_logo_state.h"
#include "app/services/settings_service.h"
#include "app/services/smart_logger.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/dialog_style.h"
#include "app/widgets/painted_icons.h"

namespace {
bool live(const QPointer<EditorScreen>& screen) { return screen && screen->mounted(); }

QLabel* smallSemibold(EditorDialog* dialog, const QString& text, bool semibold)
{
    QLabel* label = dialog->addText(text);
    QFont f = label->font();
    f.setPixelSize(12);
    if (semibold)
        f.setWeight(QFont::DemiBold);
    label->setFont(f);
    return label;
}

QCoro::Task<void> storageCheck(QPointer<EditorScreen> screen)
{
    const qint64 freeMB = EditorSeams::current().freeSpaceMB();
    if (!OpeningChecks::isLowStorage(freeMB) || !live(screen))
        co_return;
    QPointer<EditorDialog> dialog = new EditorDialog(screen, QStringLiteral("lowStorageDialog"), QStringLiteral("Low Storage"));
    dialog->addText(QStringLiteral("Less than 2 GB free space available. Free up space to avoid issues during export."));
    dialog->addButton(QStringLiteral("OK"), 1, true);
    auto shown = EditorDialog::run(dialog);
    co_await shown;
}

QCoro::Task<void> gpuCheck(QPointer<EditorScreen> screen)
{
    try {
        if (co_await SettingsService::getGpuWarningDismissed())
            co_return;
        const QString accel = co_await SettingsService::getHardwareAccel();
        if (accel == QLatin1String("off"))
            co_return;
        auto query = EditorSeams::current().oldGpuNeedingSafeGraphics();
        const std::optional<QString> adapter = co_await query;
        if (!adapter || !live(screen))
            co_return;
        auto dialog = OpeningChecks::showGpuWarningDialog(screen, *adapter);
        co_await dialog;
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("Editor"), QStringLiteral("Graphics check skipped: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> logoHint(QPointer<EditorScreen> screen)
{
    co_await QCoro::sleepFor(std::chrono::milliseconds(EditorSeams::current().logoHintDelayMs));
    if (!live(screen) || screen->state().logoUpgradeSuggested)
        co_return;
    const GlobalLogoState& logo = GlobalLogoState::instance();
    if (!logo.logoPath || logo.logoPath->isEmpty() || logo.logoIsImage || logo.isStudio())
        co_return;
    screen->state().logoUpgradeSuggested = true;
    QPointer<EditorDialog> dialog = new EditorDialog(screen, QStringLiteral("logoUpgradeDialog"), QStringLiteral("Update your logo"));
    dialog->addText(QStringLiteral("Re-pick your logo to make exports faster and smoother. You can also do it later from the Logo panel."));
    dialog->addButton(QStringLiteral("Later"), 1);
    dialog->addButton(QStringLiteral("Change now"), 2, true);
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    if (answer == 2 && live(screen))
        screen->openPanel(EditorScreen::Panel::logo);
}
} // namespace

QStringList OpeningChecks::missingFrameSteps(const ProjectModel& project)
{
    QStringList lines;
    for (size_t i = 0; i < project.steps.size(); ++i) {
        const TemplateModel& templ = project.steps[i].template_;
        if (templ.json.isVideo && templ.gfxPath().isEmpty())
            lines << QStringLiteral("Step %1 — %2").arg(i + 1).arg(templ.json.name);
    }
    return lines;
}

QCoro::Task<void> OpeningChecks::showFrameMissingDialog(QPointer<EditorScreen> screen)
{
    if (!live(screen))
        co_return;
    QPointer<EditorDialog> dialog = new EditorDialog(screen, QStringLiteral("frameMissingDialog"), QStringLiteral("Frame not available"));
    dialog->setDismissible(false);
    dialog->addText(QStringLiteral("This project uses a frame that has not been prepared yet, so it cannot be edited or exported."));
    for (const QString& line : screen->state().missingFrames) {
        QLabel* label = dialog->addText(line);
        QFont f = label->font();
        f.setWeight(QFont::DemiBold);
        label->setFont(f);
    }
    dialog->addText(QStringLiteral("Please pick a different frame, or contact support."));
    dialog->addButton(QStringLiteral("OK"), 1, true);
    auto shown = EditorDialog::run(dialog);
    co_await shown;
    if (live(screen))
        screen->closePage();
}

QCoro::Task<void> OpeningChecks::startDebugSession(QPointer<EditorScreen> screen)
{
    try {
        if (!co_await SettingsService::getDebugMode())
            co_return;
        SmartLogger::enabled = true;
        co_await SmartLogger::startNewSession();
        if (!screen)
            co_return;
        const ProjectModel& project = screen->project();
        const nlohmann::ordered_json data = {
            {"projectId", project.id.toStdString()},
            {"name", project.name.toStdString()},
            {"steps", project.steps.size()},
            {"canvas", QStringLiteral("%1x%2").arg(project.effectiveWidth()).arg(project.effectiveHeight()).toStdString()}};
        SmartLogger::info(QStringLiteral("Project"), QStringLiteral("Project opened"), &data);
        if (!live(screen))
            co_return;
        // After the next frame, so the page is drawn under the reminder.
        QTimer::singleShot(0, screen, [screen] {
            if (live(screen))
                runReported(showDebugModeReminder(screen), screen.data(), "[Editor]");
        });
    } catch (const std::exception& e) {
        AppLogger::warn(QStringLiteral("Editor"), QStringLiteral("Debug session not started: ") + QString::fromUtf8(e.what()));
    }
}

QCoro::Task<void> OpeningChecks::showDebugModeReminder(QPointer<EditorScreen> screen)
{
    QPointer<EditorDialog> dialog = new EditorDialog(screen, QStringLiteral("debugReminderDialog"), QStringLiteral("Debug Mode is on"));
    dialog->addText(QStringLiteral("Detailed logs are being recorded for this project. Exports will be slower while Debug Mode "
                                   "is on. After you export, tap \"Send Debug Report\" so we can look into the problem.\n\n"
                                   "You can turn Debug Mode off anytime in Settings."));
    dialog->addButton(QStringLiteral("Turn Off"), 1);
    dialog->addButton(QStringLiteral("Continue"), 2, true);
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    if (answer == 1) {
        auto off = SettingsService::setDebugMode(false);
        co_await off;
        SmartLogger::enabled = false;
    }
}

void OpeningChecks::checkStorageWarning(EditorScreen* screen)
{
    runReported(storageCheck(screen), nullptr, "[Editor]");
}

void OpeningChecks::checkGpuCompatibility(EditorScreen* screen)
{
    runReported(gpuCheck(screen), nullptr, "[Editor]");
}

QCoro::Task<void> OpeningChecks::showGpuWarningDialog(QPointer<EditorScreen> screen, QString adapter)
{
    QPointer<EditorDialog> dialog = new EditorDialog(screen, QStringLiteral("gpuWarningDialog"), QStringLiteral("Graphics compatibility"));
    dialog->setIcon(PaintedIcons::warningTriangle(28, QColor(0xFF, 0x98, 0x00)));
    dialog->addText(QStringLiteral("Your graphics card looks old and may cause the app to crash during preview or export."));
    smallSemibold(dialog, QStringLiteral("Detected: ") + adapter, true);
    dialog->addText(QStringLiteral("Turn on Safe Graphics to avoid crashes. It renders using the CPU — a little slower, but much more stable."));
    smallSemibold(dialog, QStringLiteral("Tip: also update your graphics driver from your PC / graphics card maker — that often fixes these crashes too."), false);
    auto* dontShow = new QCheckBox(QStringLiteral("Don't show this again"), dialog);
    dontShow->setObjectName(QStringLiteral("gpuWarningDontShow"));
    dialog->content()->addWidget(dontShow);
    bool dismissed = false;
    dialog->addButton(QStringLiteral("Got it"), 1);
    dialog->addButton(QStringLiteral("Turn on Safe Graphics"), 2, true);
    QObject::connect(dontShow, &QCheckBox::toggled, dialog, [&dismissed](bool on) { dismissed = on; });
    auto shown = EditorDialog::run(dialog);
    const int answer = co_await shown;
    if (answer == 2)
        co_await SettingsService::setHardwareAccel();
    if ((answer == 1 || answer == 2) && dismissed)
        co_await SettingsService::setGpuWarningDismissed();
    if (answer == 2 && live(screen))
        EditorDialog::successSnack(screen, QStringLiteral("Safe Graphics turned on — export will use software rendering."));
}

void OpeningChecks::maybeSuggestLogoUpgrade(EditorScreen* screen)
{
    runReported(logoHint(screen), nullptr, "[Editor]");
}
