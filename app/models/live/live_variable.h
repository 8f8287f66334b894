#pragma once
// Live variables: named values that texts, tables and source windows show in place of
// fixed content. One set per live project; it always holds the system variables of a
// news show, seeded once with sample words.

#include "app/models/json_read.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

enum class LiveVarType { singleLine, multiLine, image, video, audioVideo };

// "single", "multi", "image", "video", "av".
QString liveVarTypeName(LiveVarType type);
// singleLine for an unknown name.
LiveVarType liveVarTypeFromName(const QString& name);

class LiveVariable {
public:
    explicit LiveVariable(QString name = QString(), LiveVarType type = LiveVarType::singleLine,
                          bool system = false, QStringList values = {});

    // A present type that is not text, values that are not a list or system that is not
    // a flag fail the read with a JsonReadError. Any name is turned to text.
    static LiveVariable fromJson(const Json& map);
    Json toJson() const;

    // The values that are not blank after trimming.
    QStringList filled() const;

    QString name;
    LiveVarType type = LiveVarType::singleLine;
    QStringList values;
    bool system = false;

    bool operator==(const LiveVariable&) const = default;
};

class LiveVariables {
public:
    struct Decoded;

    // A new set holding the system variables with their sample words.
    static LiveVariables fresh();
    // Never fails: a variable that cannot be read is skipped; an items that is not a
    // list reads as none and the read is marked failed, so the caller keeps what it has
    // stored instead of saving the seeded set over it.
    static Decoded decode(const Json& value);
    Json toJson() const;

    // The first variable whose name equals `name` ignoring letter case; null for an
    // empty name.
    LiveVariable* byName(const QString& name);
    const LiveVariable* byName(const QString& name) const;
    bool has(const QString& name) const { return byName(name) != nullptr; }
    // The election board owns the names starting with "el_" in any letter case.
    static bool isElection(const QString& name);
    // The variables the data desk edits: all but the election ones, in order.
    std::vector<LiveVariable> desk() const;
    // A name no variable has yet, made from what the user typed; never an election name.
    QString freeName(const QString& wish) const;
    // Seeds the sample words into empty system variables unless that was done before.
    void ensureSamples();

    // Adds the missing system variables, fills empty ones when asked, and puts the
    // system variables first in their own order, user variables after them in theirs.
    void _seedSystem(bool fillEmpty = false);

    std::vector<LiveVariable> items;   // in display order
    bool sampleWords = false;          // the sample words were seeded once

    bool operator==(const LiveVariables&) const = default;
};

struct LiveVariables::Decoded {
    LiveVariables set;
    bool failed = false;
    QString error;               // why the read failed
    std::vector<int> skipped;    // indexes of the variables that could not be read
};
