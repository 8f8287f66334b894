#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <vector>

class QWidget;

// A sheet of actions for one record: a heading with an icon and the record's name, then
// one row per action (icon, title, a second line). A click on a row closes the sheet and
// answers that row's title; any other way of closing answers "".
class ActionSheet {
public:
    struct Entry {
        QString icon, title, subtitle;
        QString colour = QString(); // the title's colour; the default when empty
    };
    struct Names {
        QString sheet; // the sheet's object name
        QString row;   // each row's; its "entry" property is the title
    };
    // `note`, when given, stands under the heading as one line of its own.
    static QCoro::Task<QString> choose(QWidget* context, const QString& icon, const QString& title, std::vector<Entry> entries,
                                       Names names, QString note = {});
};
