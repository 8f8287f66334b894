#include "app/widgets/search_and_clean_bar.h"

#include "app/config/app_theme.h"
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
    field_->setClearButtonEnabled(true);
    field_->addAction(MaterialIcon::roleIcon(QStringLiteral("search"), &ThemeColors::onSurfaceVariant), QLineEdit::LeadingPosition);
    search_ = new QPushButton(QStringLiteral("Search"), this);
    clean_ = new QPushButton(this);
    ThemedStyle::set(clean_, QStringLiteral("QPushButton{background:#ef6c00;color:white;border-radius:6px;padding:5px 12px;}"
                                         "QPushButton:disabled{background:#ffb74d;}"));
    row->addWidget(field_, 1);
    row->addWidget(search_);
    row->addWidget(clean_);
    connect(field_, &QLineEdit::returnPressed, this, &SearchAndCleanBar::searchRequested);
    connect(search_, &QPushButton::clicked, this, &SearchAndCleanBar::searchRequested);
    connect(clean_, &QPushButton::clicked, this, &SearchAndCleanBar::cleanRequested);
    setBusy(false);
}

void SearchAndCleanBar::setBusy(bool busy)
{
    clean_->setEnabled(!busy);
    clean_->setText(QStringLiteral("Clean 7d+"));
    // While a clean-up runs, a waiting mark stands where the broom was.
    clean_->setIcon(MaterialIcon::inkIcon(busy ? QStringLiteral("hourglass_empty") : QStringLiteral("cleaning_services"), Qt::white));
}
