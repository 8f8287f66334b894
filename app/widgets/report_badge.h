#pragma once

#include <QColor>
#include <QLabel>

// A small rounded label over its own colour: the text in that colour, the fill at 15 %
// and the border at 40 %, so badges of different colours read alike on any card.
class ReportBadge : public QLabel {
    Q_OBJECT
public:
    ReportBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr);
};
