#pragma once

#include <QString>
#include <QStringList>

// Cuts a text for the speech engines, which each take a bounded amount at a time.
// Lengths count UTF-16 units. A cut prefers, nearest to the limit and no earlier than
// its half: a line break or a sentence end followed by a blank, then a comma followed by
// a blank, then any blank; else the text is cut hard at the limit (one unit earlier
// when that would split a surrogate pair).
class SpeechChunker {
public:
    static QStringList split(const QString& text, int limit);
};
