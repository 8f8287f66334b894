#pragma once
// The small markup of a teleprompter script: "## " lines are section titles, "[...]"
// inside other lines are notes for the talent, "[PAUSE]" in any case is a pause mark.
// Building a script gives the styled text to lay out and the UTF-16 positions of its
// sections and pauses inside that text.

#include <QColor>
#include <QList>
#include <QString>
#include <QTextLayout>

#include <utility>

struct TpBaseStyle {
    QString family;       // empty: the application's default font
    double fontSize = 64; // pixels
    quint32 color = 0xFFFFFFFF;
};

struct TpBuiltScript {
    QString text;                             // the root run's text, runs in order
    QList<QTextLayout::FormatRange> formats;  // one per styled run
    QList<std::pair<int, QString>> sections;  // (offset, title)
    QList<int> pauses;                        // offsets
};

class TpScriptMarkup {
public:
    static constexpr quint32 kTitleColor = 0xFFFFC94D;
    static constexpr quint32 kNoteColor = 0xFF7FDBE4;
    static constexpr quint32 kPauseColor = 0xFFE23B3B;

    static TpBuiltScript build(const QString& text, const TpBaseStyle& base);
    // The text without title lines, every note (pauses too) replaced by one space.
    static QString spokenText(const QString& text);
    static int words(const QString& text);
    // Scroll speed that takes `words` words past the cue line in words / wpm minutes.
    static double pixelsPerSecond(double textHeight, int words, double wpm);
    // "—", "45s" or "2m 5s".
    static QString readingTime(int words, double wpm);

    static QTextCharFormat styleFormat(const TpBaseStyle& base, quint32 color, int weight, double scale,
                                       bool italic);

private:
    static bool isTitleLine(const QString& line);
};
