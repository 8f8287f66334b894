#pragma once

#include <QColor>
#include <QLabel>

// A small rounded label over its own colour: the text in that colour, the fill at 15 %
// and the border at 40 %, so badges of different colours read alike on any card. A
// quieter one (a result on a log row) has the fill at 10 % and no border.
class ReportBadge : public QLabel {
    Q_OBJECT
public:
    enum class Weight { Tag, Quiet };
    ReportBadge(const QString& text, const QColor& colour, QWidget* parent = nullptr, Weight weight = Weight::Tag);
};
