/*
 * Asks for a part's name through a coroutine that returns the answer, or nothing when the sheet is
 * cancelled. open either hands the question to an installed opener or shows the sheet itself;
 * there the buttons go through answer, which stores the result and then finishes, and open copies
 * that result out before the sheet is gone.
 */
#include "app/screens/studio_editor/save_part_sheet.h"

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "app/config/app_theme.h"

namespace {

// A local static is built on first use, so setOpener may be called during start-up whatever the
// order of initialisation.
SavePartSheet::Opener& installedSavePartOpener()
{
    static SavePartSheet::Opener opener;
    return opener;
}

} // namespace

// Passing an empty opener brings back the real sheet, as open tests it on each call.
void SavePartSheet::setOpener(Opener opener)
{
    installedSavePartOpener() = std::move(opener);
}

// defaultName is taken by value because a coroutine keeps its own copy over a suspension, where a
// reference could dangle.
QCoro::Task<std::optional<SavePartResult>> SavePartSheet::open(QWidget* context, QString defaultName, bool canRemove,
                                                               double lengthSec)
{
    if (installedSavePartOpener()) {
        auto task = installedSavePartOpener()(context, std::move(defaultName), canRemove, lengthSec);
        co_return co_await task;
    }
    auto* sheet = new SavePartSheet(context, defaultName, canRemove, lengthSec);
    // The sheet deletes itself once closed: keep its answer first.
    auto answer = std::make_shared<std::optional<SavePartResult>>();
    // Connected before the sheet runs, so its finish cannot be missed.
    QObject::connect(sheet, &BottomSheet::finished, sheet, [sheet, answer](int) { *answer = sheet->result(); });
    auto run = BottomSheet::run(sheet);
    co_await run;
    // Still empty after Cancel, which finishes without setting a result.
    co_return *answer;
}

SavePartSheet::SavePartSheet(QWidget* context, const QString& defaultName, bool canRemove, double lengthSec)
    : BottomSheet(context, Heights{0.42, 0.3, 0.6})
    , field_(new QLineEdit(defaultName))
{
    setObjectName(QStringLiteral("savePartSheet"));
    auto* title = new QLabel(QStringLiteral("🔖  Save this part for reuse"), card());
    title->setStyleSheet(QStringLiteral("font-size:17px;font-weight:600;"));
    body()->addWidget(title);
    auto* label = new QLabel(QStringLiteral("🏷  Part name"), card());
    body()->addWidget(label);
    // Created without a parent in the initialiser list; the card takes ownership here.
    field_->setParent(card());
    field_->setObjectName(QStringLiteral("savePartName"));
    body()->addWidget(field_);
    // The length is shown with one decimal: 12.34 reads "12.3s".
    auto* info = new QLabel(QStringLiteral("%1s  ·  reuse later from \"Add file\" or the Studio Add/Change popup.")
                                .arg(lengthSec, 0, 'f', 1),
                            card());
    info->setObjectName(QStringLiteral("savePartInfo"));
    info->setWordWrap(true);
    const ThemeColors& colours = AppTheme::current().colors;
    // The theme's quieter text tone and its filled-button pair read on the sheet's card in
    // either appearance; a fixed grey and a fixed blue fell under 4.5:1 on the light card.
    info->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(colours.onSurfaceVariant.name()));
    body()->addWidget(info);
    auto* save = new QPushButton(QStringLiteral("💾  Save"), card());
    save->setObjectName(QStringLiteral("savePartSave"));
    save->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:6px;padding:8px;}")
                            .arg(colours.primary.name(), colours.onPrimary.name()));
    body()->addWidget(save);
    if (canRemove) {
        // In a button text a single ampersand marks a shortcut key, so it is doubled to show as
        // one.
        auto* both = new QPushButton(QStringLiteral("✂  Delete && Save"), card());
        both->setObjectName(QStringLiteral("savePartDeleteAndSave"));
        // The second choice is outlined so that "Save" stays the one filled action.
        both->setProperty("variant", QStringLiteral("outlined"));
        body()->addWidget(both);
        connect(both, &QPushButton::clicked, this, [this] { answer(true); });
    }
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), card());
    cancel->setObjectName(QStringLiteral("savePartCancel"));
    cancel->setFlat(true);
    body()->addWidget(cancel);
    body()->addStretch(1);
    connect(save, &QPushButton::clicked, this, [this] { answer(false); });
    // Enter means the plain Save; deleting the part from the clip takes a click on its own button.
    connect(field_, &QLineEdit::returnPressed, this, [this] { answer(false); });
    connect(cancel, &QPushButton::clicked, this, [this] { finish(-1); });
    field_->setFocus();
}

// The result has to be stored before finish, because the finished handler in open copies it. The
// name goes out untrimmed and may be empty.
void SavePartSheet::answer(bool remove)
{
    result_ = SavePartResult{field_->text(), remove};
    finish(1);
}
