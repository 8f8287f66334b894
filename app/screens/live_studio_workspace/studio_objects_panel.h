#pragma once
// The model's objects: the list at the end of the Look tab's More block, a selected
// object's colour, shine, glow, visibility, label and floor choice, and making it a screen.
// An object gets its override entry only when one of its values is first changed.

#include <nlohmann/json.hpp>

#include <QString>

#include <optional>

class LiveStudioWorkspace;
class QVBoxLayout;
class QWidget;

class StudioObjectsPanel {
public:
    using Json = nlohmann::ordered_json;

    explicit StudioObjectsPanel(LiveStudioWorkspace& ws);

    // The rows of the objects list, one per model object.
    std::vector<QWidget*> list();
    void props(QVBoxLayout* rows, const QString& name);
    // What the list and the properties show that their controls cannot follow in place.
    QString shape() const;

    void toggleHidden(const QString& name);
    bool isHidden(const QString& name) const;
    void makeScreen(const QString& name);
    // Shine shown for an override: 1 − rough, or 0.5 without a usable rough.
    static double shineOf(const Json* override);

private:
    const Json* overrideOf(const QString& name) const;
    // The override of `name`, appended holding only its name when it has none yet.
    Json& overrideFor(const QString& name);
    void setValue(const QString& name, const char* key, const Json& value, const QString& merge = {});

    LiveStudioWorkspace& ws_;
};
