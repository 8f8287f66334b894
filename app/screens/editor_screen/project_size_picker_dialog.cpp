#include "app/screens/editor_screen/project_size_picker_dialog.h"

#include <qcoro/qcorotask.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/widgets/themed_style.h"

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
    content()->insertWidget(0, icon);
    QLabel* text = addText(QStringLiteral("Pick the resolution you want this project to export at. This is locked once chosen "
                                          "so your text positions stay consistent."));
    text->setStyleSheet(QStringLiteral("font-size: 12.5px;"));
    text->setMaximumWidth(360);
    for (const ResOption& option : options_) {
        auto* button = new QPushButton(this);
        button->setObjectName(QStringLiteral("sizeOption_") + option.label);
        button->setCursor(Qt::PointingHandCursor);
        button->setMaximumWidth(360);
        button->setMinimumHeight(52);
        connect(button, &QPushButton::clicked, this, [this, option] { select(option); });
        rows_.push_back(button);
        content()->addWidget(button);
    }
    restyleRows();
    addButton(QStringLiteral("Use This Size"), 1, true);
}

QPushButton* ProjectSizePickerDialog::row(const QString& label) const
{
    return findChild<QPushButton*>(QStringLiteral("sizeOption_") + label);
}

void ProjectSizePickerDialog::select(const ResOption& option)
{
    selected_ = option;
    restyleRows();
}

void ProjectSizePickerDialog::restyleRows()
{
    // The chosen row is filled with the secondary container and written in its own ink,
    // so it reads in both appearances (a tint of the accent under the default button
    // text left dark text on a dark row); both follow a change of theme.
    for (std::size_t i = 0; i < rows_.size(); ++i) {
        const ResOption& option = options_[i];
        const bool on = option == selected_;
        rows_[i]->setText(QStringLiteral("%1  %2%3\n      %4 × %5")
                              .arg(on ? QStringLiteral("◉") : QStringLiteral("○"), option.label,
                                   option.recommended ? QStringLiteral("  ★") : QString())
                              .arg(option.width)
                              .arg(option.height));
        ThemedStyle::set(rows_[i], on ? QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; border: 1.5px solid @primary;"
                                                       " border-radius: 10px; background: @secondaryContainer; color: @onSecondaryContainer;"
                                                       " font-size: 14px; font-weight: 600; }")
                                      : QStringLiteral("QPushButton { text-align: left; padding: 6px 12px; border: 1px solid @outline;"
                                                       " border-radius: 10px; background: transparent; color: @onSurface;"
                                                       " font-size: 14px; font-weight: 600; }"));
    }
}

QCoro::Task<std::optional<ResOption>> ProjectSizePickerDialog::ask(QWidget* context, std::vector<ResOption> options, ResOption start)
{
    QPointer<ProjectSizePickerDialog> dialog = new ProjectSizePickerDialog(context, std::move(options), std::move(start));
    std::optional<ResOption> chosen;
    connect(dialog.data(), &QDialog::finished, dialog.data(), [&chosen, dialog](int result) {
        if (dialog && result == 1)
            chosen = dialog->selected();
    });
    auto shown = EditorDialog::run(QPointer<EditorDialog>(dialog.data()));
    co_await shown;
    co_return chosen;
}
