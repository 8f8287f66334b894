#pragma once
// The hand-off of bulletin stories to the PC teleprompter: each story becomes one script
// of the saved rundown, titled by its first slug line; the teleprompter keeps no link
// back to the story.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QString>

#include <utility>
#include <vector>

struct NewsStory;

class BulletinPrompter {
public:
    // (title, text) per story in the given order: the first slug line, or "Story <i>"
    // counted within the list; the text "## " + slug line, a line feed and the script.
    static QList<std::pair<QString, QString>> scripts(const std::vector<NewsStory>& stories);
    // The toast for the number of scripts the rundown took.
    static QString sentMessage(int appended);
    // Appends the stories' scripts to the rundown; answers how many it took.
    static QCoro::Task<int> send(std::vector<NewsStory> stories);
};
