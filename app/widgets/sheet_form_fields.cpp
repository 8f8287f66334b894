/*
 * Builds captioned inputs into a form column and keeps each input paired with its error label.
 * That list of pairs links the methods: add() fills it, show() writes messages through it and
 * errorOf() reads them back.
 */
#include "app/widgets/sheet_form_fields.h"

#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include "app/widgets/themed_style.h"

QLineEdit* SheetFormFields::add(const QString& label, const QString& help, const QString& name)
{
    auto* caption = new QLabel(label, page_);
    // Themed: the fixed greys of light read at about 3:1 on the dark sheet.
    ThemedStyle::set(caption, QStringLiteral("color: #455a64; font-size: 12px; margin-top: 4px;"));
    auto* input = new QLineEdit(page_);
    input->setObjectName(name);
    input->setMinimumHeight(34);
    auto* error = new QLabel(page_);
    error->setObjectName(name + QStringLiteral("Error"));
    ThemedStyle::set(error, QStringLiteral("color: #c62828; font-size: 11px;"));
    error->hide();
    column_->addWidget(caption);
    column_->addWidget(input);
    column_->addWidget(error);
    if (!help.isEmpty()) {
        auto* line = new QLabel(help, page_);
        ThemedStyle::set(line, QStringLiteral("color: #525252; font-size: 11px;"));
        column_->addWidget(line);
    }
    errors_.emplace_back(input, error);
    return input;
}

QString SheetFormFields::errorOf(const QLineEdit* field) const
{
    // isHidden() tells whether the label itself was hidden, so the answer is right even while the
    // whole sheet is not on screen.
    for (const auto& [input, error] : errors_)
        if (input == field)
            return error->isHidden() ? QString() : error->text();
    return QString();
}

bool SheetFormFields::show(const std::vector<std::pair<QLineEdit*, QString>>& checks)
{
    // Does not stop at the first failure, so each listed field gets its message. Fields missing
    // from `checks` keep their current error line, and unknown fields do not affect the result.
    bool ok = true;
    for (const auto& [field, message] : checks)
        for (const auto& [input, error] : errors_)
            if (input == field) {
                error->setText(message);
                error->setVisible(!message.isEmpty());
                ok = ok && message.isEmpty();
            }
    return ok;
}
