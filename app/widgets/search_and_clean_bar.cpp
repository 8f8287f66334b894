/*
 * Lays out a search field and two buttons in a row and passes their use on as two signals; the
 * searching and cleaning are left to whoever listens. The owner reports a running job through
 * setBusy, which changes the clean button alone, so a search can still be asked for meanwhile.
 */
#include "app/widgets/search_and_clean_bar.h"

#include "app/config/app_theme.h"
#include "app/widgets/confirm_dialog.h"
#include "app/widgets/material_icon.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include "app/widgets/themed_style.h"

SearchAndCleanBar::SearchAndCleanBar(const QString& hint, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("searchAndCleanBar"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    field_ = new QLineEdit(this);
    field_->setPlaceholderText(hint);
    // The built-in clear button only empties the field. No searchRequested follows until Enter or
    // the Search button is pressed.
    field_->setClearButtonEnabled(true);
    field_->addAction(MaterialIcon::roleIcon(QStringLiteral("search"), &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_ = new QPushButton(QStringLiteral("Search"), this);
    clean_ = new QPushButton(this);
    // The orange of the clean-up's own question, so its words read on it in both looks
    // (white on the brighter #ef6c00 read at 3.1:1).
    ThemedStyle::follow(clean_, [this] {
        // The theme is read inside the callback, so each run styles the button with the colours
        // then in force. QColor::lighter darkens for factors below 100: the disabled fill becomes
        // darker with 70 in the dark look and paler with 150 in the light one.
        const ThemeColors& c = AppTheme::current().colors;
        const ConfirmDialog::ToneColors t = ConfirmDialog::colorsOf(ConfirmDialog::Tone::caution, c);
        clean_->setStyleSheet(QStringLiteral("QPushButton{background:%1;color:%2;border-radius:6px;padding:5px 12px;}"
                                             "QPushButton:disabled{background:%3;}")
                                  .arg(t.fill.name(), t.ink.name(), t.fill.lighter(c.dark ? 70 : 150).name()));
    });
    row->addWidget(field_, 1);
    row->addWidget(search_);
    row->addWidget(clean_);
    connect(field_, &QLineEdit::returnPressed, this, &SearchAndCleanBar::searchRequested);
    connect(search_, &QPushButton::clicked, this, &SearchAndCleanBar::searchRequested);
    connect(clean_, &QPushButton::clicked, this, &SearchAndCleanBar::cleanRequested);
    // Gives the clean button its first text and icon, which it was created without.
    setBusy(false);
}

void SearchAndCleanBar::setBusy(bool busy)
{
    clean_->setEnabled(!busy);
    clean_->setText(QStringLiteral("Clean 7d+"));
    // While a clean-up runs, a waiting mark stands where the broom was.
    clean_->setIcon(MaterialIcon::inkIcon(busy ? QStringLiteral("hourglass_empty") : QStringLiteral("cleaning_services"), Qt::white));
}
