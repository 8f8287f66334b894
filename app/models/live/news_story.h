#pragma once
// One story of a bulletin's run order: slugs, reporter, pictures and media, script.

#include "app/models/json_read.h"

#include <QString>
#include <QStringList>

#include <array>
#include <optional>

struct NewsStory {
    using Slot = std::optional<QString>;
    using Slots = std::array<Slot, 3>;
    using Names = std::array<QString, 3>;

    // Every field optional; visuals and bytes keep exactly three slots.
    struct Fields {
        QString id;   // empty: a new "st_" id
        QStringList slugs;
        QString location;
        QString reporterName;
        Slot reporterPhoto;
        QStringList gallery;
        QList<Slot> visuals;
        QStringList visualNames;
        QList<Slot> bytes;
        QStringList byteNames;
        QString script;
        QString comment;
        Slot voiceOver;
    };
    NewsStory();
    explicit NewsStory(Fields fields);

    QString id;
    QStringList slugs;   // as entered; an entry may hold line breaks
    QString location;
    QString reporterName;
    Slot reporterPhoto;
    QStringList gallery;
    Slots visuals;
    Names visualNames;
    Slots bytes;
    Names byteNames;
    QString script;
    QString comment;
    Slot voiceOver;

    // Whitespace runs (no-break and wide spaces too) become one space; trimmed.
    static QString flatten(const QString& text);
    QStringList slugLines() const;
    QString slug() const;
    // Nothing but slot names typed.
    bool isEmpty() const;

    // A slot holds a path only when given one that is not blank; three slots.
    static Slots _three(const QList<Slot>& entries);
    static Names _threeText(const QStringList& entries);

    // Refuses a wrong-typed "id", "reporterPhoto" or "voiceOver"; a list of the wrong
    // type reads as empty (logged), so one odd field never loses the story.
    static NewsStory fromJson(const Json& map);
    Json toJson() const;
};
