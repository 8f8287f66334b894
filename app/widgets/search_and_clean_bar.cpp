#include "app/widgets/search_and_clean_bar.h"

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
    clean_->setText(busy ? QStringLiteral("… Clean 7d+") : QStringLiteral("🧹 Clean 7d+"));
}
