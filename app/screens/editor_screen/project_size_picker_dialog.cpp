/*
 * Shows the size options as rows that behave like radio buttons, though they are plain push
 * buttons. The state is selected_: a click goes to select, which stores the option and has
 * restyleRows redraw the marks and colours. options_ and rows_ run in parallel, so the row at an
 * index belongs to the option at that index. ask wraps it all for callers: it opens the dialog,
 * waits for it to finish and returns the selection if the confirming button closed it.
 */
#include "app/screens/editor_screen/project_size_picker_dialog.h"

#include <qcoro/qcorotask.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/themed_style.h"

// The start option is taken as it is. If it equals no entry in the list, no row is marked, yet
// confirming at once still returns it.
ProjectSizePickerDialog::ProjectSizePickerDialog(QWidget* context, std::vector<ResOption> options, ResOption start)
    : EditorDialog(context, QStringLiteral("projectSizePickerDialog"), QStringLiteral("Choose Output Size")),
      options_(std::move(options)), selected_(std::move(start))
{
    auto* icon = new QLabel(QStringLiteral("⛶"), this);
    QFont iconFont = icon->font();
    iconFont.setPixelSize(36);
    icon->setFont(iconFont);
    ThemedStyle::set(icon, QStringLiteral("color: @primary;"));
    icon->setAlignment(Qt::AlignCenter);
    // Index 0 puts the icon ahead of anything else in the content layout.
    content()->insertWidget(0, icon);
    QLabel* text = addText(QStringLiteral("Pick the resolution you want this project to export at. This is locked once chosen "
                                          "so your text positions stay consistent."));
    text->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    text->setMaximumWidth(360);
    for (const ResOption& option : options_) {
        QPushButton* button = buildRow(option);
        // The lambda keeps its own copy of the option, so a click does not depend on the loop
        // variable.
        connect(button, &QPushButton::clicked, this, [this, option] { select(option); });
        // Keep this in step with options_: restyleRows pairs the two lists by index.
        rows_.push_back(button);
        content()->addWidget(button);
    }
    // Needs all rows in place; until now they have neither a mark nor a border style.
    restyleRows();
    // The 1 is the result ask checks for; a different number here would make every confirmation
    // count as no choice.
    addButton(QStringLiteral("Use This Size"), 1, true);
}

// Finds the row by the object name set in buildRow, or returns null when no row has that label.
// Labels therefore have to differ within one list.
QPushButton* ProjectSizePickerDialog::row(const QString& label) const
{
    return findChild<QPushButton*>(QStringLiteral("sizeOption_") + label);
}

// Selecting does not close the dialog, so the user can change the choice until it is confirmed.
void ProjectSizePickerDialog::select(const ResOption& option)
{
    selected_ = option;
    restyleRows();
}

namespace {
// A part of a row's face: clicks go through to the row.
QLabel* sizeRowLabel(QWidget* row, const QString& objectName, const QString& text, const QString& css)
{
    auto* label = new QLabel(text, row);
    label->setObjectName(objectName);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    ThemedStyle::set(label, css);
    return label;
}
} // namespace

// Builds the parts of a row that do not change with the selection. The names "sizeMark" and
// "sizeLabel" are what restyleRows searches for, and it uses the results without a null check, so
// rename them in both places.
QPushButton* ProjectSizePickerDialog::buildRow(const ResOption& option)
{
    auto* button = new QPushButton(this);
    button->setObjectName(QStringLiteral("sizeOption_") + option.label);
    button->setCursor(Qt::PointingHandCursor);
    button->setMaximumWidth(360);
    button->setMinimumHeight(52);
    auto* row = new QHBoxLayout(button);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(10);
    // The mark starts empty; restyleRows fills in the circle.
    row->addWidget(sizeRowLabel(button, QStringLiteral("sizeMark"), QString(), QStringLiteral("font-size: 16px;")), 0,
                   Qt::AlignTop);
    auto* column = new QVBoxLayout;
    column->setSpacing(1);
    auto* title = new QHBoxLayout;
    title->setSpacing(6);
    title->addWidget(sizeRowLabel(button, QStringLiteral("sizeLabel"), option.label,
                                  QStringLiteral("font-size: 14px; font-weight: 600;")));
    // Amber as dark as it must be to stand out on the light dialog (3.5:1 there); the
    // dark theme shows it lighter.
    if (option.recommended)
        title->addWidget(sizeRowLabel(button, QStringLiteral("sizeStar"), QStringLiteral("★"),
                                      QStringLiteral("font-size: 14px; color: #B26A00;")));
    title->addStretch(1);
    column->addLayout(title);
    column->addWidget(sizeRowLabel(button, QStringLiteral("sizeDimensions"),
                                   QStringLiteral("%1 × %2").arg(option.width).arg(option.height),
                                   QStringLiteral("font-size: 12px; color: @onSurfaceVariant;")));
    // The stretch factor gives the column the remaining width, which keeps the mark at its natural
    // size.
    row->addLayout(column, 1);
    return button;
}

void ProjectSizePickerDialog::restyleRows()
{
    // The chosen row is filled with the secondary container, so it reads in both
    // appearances; both follow a change of theme.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        // Compares label and recommended flag as well as the size, so an option with equal numbers
        // but another label does not count as selected.
        const bool on = options_[i] == selected_;
        const QString ink = on ? QStringLiteral("@onSecondaryContainer") : QStringLiteral("@onSurface");
        auto* mark = rows_[i]->findChild<QLabel*>(QStringLiteral("sizeMark"));
        mark->setText(on ? QStringLiteral("◉") : QStringLiteral("○"));
        ThemedStyle::set(mark, QStringLiteral("font-size: 16px; color: %1;").arg(ink));
        // Repeats the font rules from buildRow and adds the ink, so a change of font has to be
        // made in both.
        ThemedStyle::set(rows_[i]->findChild<QLabel*>(QStringLiteral("sizeLabel")),
                         QStringLiteral("font-size: 14px; font-weight: 600; color: %1;").arg(ink));
        ThemedStyle::set(rows_[i], on ? QStringLiteral("QPushButton { border: 1.5px solid @primary; border-radius: 10px;"
                                                       " background: @secondaryContainer; }")
                                      : QStringLiteral("QPushButton { border: 1px solid @outline; border-radius: 10px;"
                                                       " background: transparent; }"));
    }
}

QCoro::Task<std::optional<ResOption>> ProjectSizePickerDialog::ask(QWidget* context, std::vector<ResOption> options, ResOption start)
{
    QPointer<ProjectSizePickerDialog> dialog = new ProjectSizePickerDialog(context, std::move(options), std::move(start));
    std::optional<ResOption> chosen;
    // The choice is copied out while the dialog is finishing, so nothing after the wait has to
    // touch the dialog. The variable chosen lives in the coroutine's frame and keeps its place
    // across the wait.
    connect(dialog.data(), &QDialog::finished, dialog.data(), [&chosen, dialog](int result) {
        // Any other result leaves chosen empty, which is how cancelling differs from confirming
        // the start option.
        if (dialog && result == 1)
            chosen = dialog->selected();
    });
    auto shown = EditorDialog::run(QPointer<EditorDialog>(dialog.data()));
    co_await shown;
    co_return chosen;
}
