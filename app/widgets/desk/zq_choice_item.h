#pragma once

#include <QList>
#include <QString>
#include <QVariant>

// One choice of a segmented control or a chip row: its value and its label. Values
// compare as QVariants (an int, a string, an enum's number).
struct ZqChoiceItem {
    QVariant value;
    QString label;
};

using ZqChoiceItems = QList<ZqChoiceItem>;
