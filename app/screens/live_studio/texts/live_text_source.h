#pragma once
// Where a text box takes its words from in studio mode: nothing, a live variable (all
// lines or one), or the guest in one of the scene's boxes (name or designation). Keeps
// the boxes linked to guests equal to their guests' words.

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class LiveTextBoxes;
class LiveVariable;
struct LiveScene;
struct LiveText;

// What the studio knows of a guest in a box.
struct LiveTextGuest {
    QString name;
    QString designation;
};

class LiveTextSource {
public:
    static constexpr int kDesignationChars = 60;

    // "box" when linked to a box, else "var" when bound to a variable, else "none".
    static QString mode(const LiveText& text);
    // The entries of the "Line" menu for a variable: "All lines", then "Line <n>" with
    // " · <value>" for the values that are not empty after trimming; at least one line.
    static QStringList lineMenu(const LiveVariable& variable);
    // What the tile shows: "All lines" or "Line <n>".
    static QString lineTitle(const LiveText& text);
    // The designation as stored: trimmed, at most 60 characters.
    static QString designation(const QString& typed);

    using GuestInBox = std::function<std::optional<LiveTextGuest>(const LiveScene& scene, int window)>;
    // In studio mode: every linked box of the stage and program scenes takes its guest's
    // name or designation (trimmed; empty without a guest), unless it shows those words
    // already and is not `forceId`. Program boxes render at once; stage boxes rebuild.
    // Answers the ids of the boxes that changed.
    static QStringList syncLinkedTexts(LiveTextBoxes& boxes, const GuestInBox& guestInBox,
                                       const std::optional<QString>& forceId = std::nullopt);
};
