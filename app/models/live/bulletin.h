#pragma once
// One bulletin: a named run order of news stories.

#include "app/models/live/news_story.h"

#include <QString>

#include <vector>

struct Bulletin {
    // A new "bl_" id unless one is given.
    explicit Bulletin(QString name, QString id = QString(), std::vector<NewsStory> stories = {});

    QString id;
    QString name;
    std::vector<NewsStory> stories;

    // Refuses a wrong-typed "id"; a story that does not read is skipped and logged.
    static Bulletin fromJson(const Json& map);
    Json toJson() const;
};
