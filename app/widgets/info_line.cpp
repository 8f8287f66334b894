/*
 * Lays out a small icon beside a stretching, word-wrapped label in one row.
 */
#include "app/widgets/info_line.h"

#include "app/widgets/material_icon.h"
#include "app/widgets/themed_style.h"

#include <QHBoxLayout>
#include <QLabel>

InfoLine::InfoLine(const QString& text, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("infoLine"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    QLabel* icon = MaterialIcon::themedLabel(QStringLiteral("info_outline"), 16, QStringLiteral("#616161"), this);
    icon->setObjectName(QStringLiteral("infoIcon"));
    // Top alignment keeps the icon beside the first line when the text wraps to several.
    row->addWidget(icon, 0, Qt::AlignTop);
    label_ = new QLabel(text, this);
    label_->setObjectName(QStringLiteral("infoText"));
    // Plain text makes characters such as < and & show literally instead of being parsed as
    // markup.
    label_->setTextFormat(Qt::PlainText);
    label_->setWordWrap(true);
    ThemedStyle::set(label_, QStringLiteral("font-size:12px;color:#616161;"));
    row->addWidget(label_, 1);
}
