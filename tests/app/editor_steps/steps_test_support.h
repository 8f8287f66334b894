#pragma once
// The editor fixture with what the step tests share: the timeline of the open page,
// taps on its cards, answering the editor's dialogs and sheets, and per-step preview
// folders with a marker file each.

#include <QCheckBox>
#include <QFile>

#include "../editor/editor_test_support.h"
#include "app/widgets/editor_dialog.h"
#include "app/screens/editor_screen/step_card.h"
#include "app/screens/editor_screen/step_operations.h"
#include "app/screens/editor_screen/steps_timeline.h"
#include "app/screens/editor_screen/thumbnail_card.h"
#include "app/services/thumbnail_file_store.h"
#include "app/widgets/reported_task.h"
#include "app/widgets/bottom_sheet.h"

namespace stepstest {

using namespace editortest;

inline StepsTimeline* timelineOf(EditorScreen* editor)
{
    return editor->findChild<StepsTimeline*>(QStringLiteral("editorTimeline"));
}

inline StepCard* cardOf(EditorScreen* editor, int index)
{
    StepsTimeline* timeline = timelineOf(editor);
    return timeline ? timeline->card(index) : nullptr;
}

// Taps a control of a step card: "card", "copy", "close", "left" or "right".
inline void tapCard(EditorScreen* editor, int index, const QString& where)
{
    StepCard* card = cardOf(editor, index);
    ASSERT_NE(card, nullptr) << index;
    QRectF r = card->cardRect().adjusted(10, 30, -60, -10);
    if (where == QLatin1String("copy"))
        r = card->copyRect();
    else if (where == QLatin1String("close"))
        r = card->closeRect();
    else if (where == QLatin1String("left"))
        r = card->leftChevronRect();
    else if (where == QLatin1String("right"))
        r = card->rightChevronRect();
    card->tapAt(r.center());
    spin(10);
}

// Waits for the dialog and presses the button with that text.
inline bool answerDialog(const QString& objectName, const QString& buttonText)
{
    if (!waitUntil([&] { return findDialog(objectName) != nullptr; }, 5000))
        return false;
    QPushButton* b = button(findDialog(objectName), buttonText);
    if (!b)
        return false;
    b->click();
    spin(10);
    return true;
}

inline BottomSheet* openSheet(const QString& objectName)
{
    BottomSheet* found = nullptr;
    waitUntil(
        [&] {
            for (QWidget* w : QApplication::allWidgets())
                if (auto* s = qobject_cast<BottomSheet*>(w); s && s->objectName() == objectName && s->isVisible())
                    found = s;
            return found != nullptr;
        },
        5000);
    return found;
}

// Gives each step of the project a preview folder holding a file that names the step's
// template id, so tests can see which folder belongs to which step.
inline void markPreviewFolders(const ProjectModel& project)
{
    const QString base = *ThumbnailFileStore::projectDir(project.id);
    for (size_t i = 0; i < project.steps.size(); ++i) {
        QDir().mkpath(base + QStringLiteral("/step%1").arg(i));
        QFile marker(base + QStringLiteral("/step%1/preview_0.jpg").arg(i));
        marker.open(QIODevice::WriteOnly);
        marker.write(project.steps[i].templateId.toUtf8());
    }
}

// The template ids the preview folders step0, step1, ... name ("" for a missing one).
inline QStringList previewFolderOwners(const QString& projectId, int steps)
{
    const QString base = *ThumbnailFileStore::projectDir(projectId);
    QStringList owners;
    for (int i = 0; i < steps; ++i) {
        QFile marker(base + QStringLiteral("/step%1/preview_0.jpg").arg(i));
        owners << (marker.open(QIODevice::ReadOnly) ? QString::fromUtf8(marker.readAll()) : QString());
    }
    return owners;
}

inline QStringList templateIds(const ProjectModel& project)
{
    QStringList ids;
    for (const StepData& s : project.steps)
        ids << s.templateId;
    return ids;
}

} // namespace stepstest
