/*
 * Shows the project's output size in one of three forms: nothing when the template size has no
 * options, a fixed chip when the size is locked, or a button with a menu of the options. The form
 * is settled in the constructor from the project as it is then, and nothing here refreshes it
 * later. A menu pick goes through choose to OutputSize::chooseInSelector, which gets the screen
 * and the option. The screen is held by reference, so it has to outlive this widget.
 */
#include "app/screens/editor_screen/resolution_selector.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <qcoro/qcorotask.h>

#include "app/models/project_model.h"
#include "app/screens/editor_screen/editor_screen.h"
#include "app/screens/editor_screen/output_size.h"
#include "app/widgets/reported_task.h"

ResolutionSelector::ResolutionSelector(EditorScreen& screen, QWidget* parent) : QWidget(parent), screen_(screen)
{
    setObjectName(QStringLiteral("resolutionSelector"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    const ProjectModel& project = screen.project();
    const std::vector<ResOption> options = OutputSizeOptions::forProject(project);
    // Leaves an empty widget without margins. It also protects currentOption, which needs at least
    // one option.
    if (options.empty())
        return;
    // An unlisted project size falls back to the template's own size or the last option, so the
    // text shown is that option's size and not the project's.
    const ResOption current = OutputSizeOptions::currentOption(options, project);
    // A locked project gets a plain label, with no click handler and no menu.
    if (project.sizeLocked) {
        chip_ = new QLabel(QStringLiteral("🔒 %1×%2").arg(current.width).arg(current.height), this);
        chip_->setObjectName(QStringLiteral("resolutionLockChip"));
        chip_->setToolTip(QStringLiteral("Output size locked for this project"));
        QFont f = chip_->font();
        f.setPixelSize(10);
        f.setWeight(QFont::DemiBold);
        f.setStyleHint(QFont::Monospace); // even figures
        chip_->setFont(f);
        chip_->setStyleSheet(QStringLiteral("QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 2px 7px; }"));
        row->addWidget(chip_);
        return;
    }
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("resolutionDropDown"));
    button_->setText(QStringLiteral("%1 %2x%3 ▾").arg(current.label).arg(current.width).arg(current.height));
    button_->setToolTip(QStringLiteral("Output resolution"));
    button_->setAutoRaise(true);
    QFont f = button_->font();
    f.setPixelSize(10);
    f.setWeight(QFont::DemiBold);
    button_->setFont(f);
    // The button owns the menu, so they are destroyed together.
    menu_ = new QMenu(button_);
    menu_->setObjectName(QStringLiteral("resolutionMenu"));
    menu_->setStyleSheet(QStringLiteral("QMenu::item { min-height: 36px; padding: 6px 24px; }"));
    for (const ResOption& option : options) {
        // Unselected entries get blanks where the tick would be, which roughly lines up the
        // labels. With "HD" current the entries include "✓ HD (1280x720)" and "    Best
        // (1920x1080)  ★".
        const QString text = QStringLiteral("%1%2 (%3x%4)%5")
                                 .arg(option == current ? QStringLiteral("✓ ") : QStringLiteral("    "), option.label)
                                 .arg(option.width)
                                 .arg(option.height)
                                 .arg(option.recommended ? QStringLiteral("  ★") : QString());
        QAction* action = menu_->addAction(text);
        action->setObjectName(QStringLiteral("resolution_") + option.label);
        // The option must be captured by value: the list is local to the constructor and gone by
        // the time an entry is picked.
        connect(action, &QAction::triggered, this, [this, option] { choose(option); });
    }
    // popup() returns at once, unlike exec(); the pick arrives later through the action's
    // triggered signal.
    connect(button_, &QToolButton::clicked, this, [this] {
        // The menu opens 40 pixels below the button's top.
        menu_->popup(button_->mapToGlobal(QPoint(0, 40)));
    });
    row->addWidget(button_);
}

void ResolutionSelector::choose(const ResOption& option)
{
    // The button text and the tick are not touched here, so they keep showing the earlier size
    // until a new selector is built.
    runReported(OutputSize::chooseInSelector(screen_, option), &screen_, "[Editor]");
}
