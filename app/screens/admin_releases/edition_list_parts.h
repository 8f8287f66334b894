#pragma once

#include "app/utils/latest_only.h"
#include "app/widgets/edition_chips.h"

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QTimer>

#include "app/widgets/dialog_run.h"

#include <qcoro/qcorotask.h>

#include <functional>
#include <vector>

class ListState;
class QComboBox;
class QDialog;
class QLabel;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the releases and mobile versions screens share: the list of one edition filter
// (the newest request wins, and only while its filter is still chosen), the card column,
// and the frame of their publish dialogs.
namespace EditionListParts {

using Json = nlohmann::ordered_json;

struct ScopedList {
    QPointer<QWidget> screen;
    LatestOnly* latest = nullptr;
    EditionChips* chips = nullptr;
    std::vector<Json>* items = nullptr;
    const char* listKey = "";
    QString failureFallback;
    ListState* state = nullptr;
    const bool* loading = nullptr;   // while set, the first load draws nothing itself
    std::function<void()> render;    // the list changed
};
// Awaits `asking` (started for the current filter) and applies its list; a failure
// over an empty list shows it with "Retry".
QCoro::Task<void> load(ScopedList list, QCoro::Task<Json> asking);

// Opens `dialog` (the test hook, when set, runs with it once shown) and completes with
// its result; -1 when it went away.
template <typename Dialog>
QCoro::Task<int> runHooked(Dialog* dialog, const std::function<void(Dialog*)>& hook)
{
    QPointer<Dialog> guard = dialog;
    if (hook)
        QTimer::singleShot(0, dialog, [guard, hook] {
            if (guard)
                hook(guard);
        });
    auto running = runDialog(dialog);
    co_return co_await running;
}

// The cards of `items` in a scroll area, as the state's content; the column widget.
QWidget* showCards(ListState* state, const std::vector<Json>& items, const QString& objectName,
                   const std::function<QWidget*(const Json&, QWidget*)>& card);
void showEmpty(ListState* state, const QString& filter, const QString& allText, const QString& filteredPrefix);

// A dialog's title and scrolling body; the body's column.
QVBoxLayout* dialogBody(QDialog* dialog, const QString& title);
// "Cancel" and the confirming button at the foot of the dialog.
QPushButton* dialogButtons(QDialog* dialog, const QString& confirmText, const QString& objectName);
// Shows `text` in the form's problem line above its buttons (empty hides it).
void showProblem(QDialog* dialog, const QString& text);
QLabel* caption(const QString& text, QWidget* parent);
// The editions, each once, and always an item for `start`.
QComboBox* editionBox(const std::vector<EditionChips::Entry>& editions, const QString& start,
                      const std::function<QString(const EditionChips::Entry&)>& label, QWidget* parent);

} // namespace EditionListParts
