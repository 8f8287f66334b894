#pragma once

#include <QDateTime>
#include <QString>

// The text rules of the user list: the search field's cleaning, the filter bar's short
// dates and the export's file names.
class UserListRules {
public:
    // Blanks trimmed; an e-mail address loses every blank; a phone number (at least
    // 80 % of its code points, counted over its UTF-16 length, are ASCII digits, "+",
    // "-", "(", ")" or white space) keeps its digits without the "+91" or twelve-digit
    // "91" prefix; any other text has its runs of white space made one blank.
    static QString sanitizeSearchInput(const QString& raw);
    // "<day>/<month>" without leading zeros.
    static QString fmtShort(const QDate& date);
    // "users_all_<yyyyMMdd_HHmm>.xlsx" of a local time.
    static QString exportFileName(const QDateTime& localTime);
    // `name` in `folder`, or "<base> (2).<ext>", "(3)" … when that is taken.
    static QString freePath(const QString& folder, const QString& name);
};
