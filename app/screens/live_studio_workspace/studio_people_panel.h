#pragma once
// The People tab: presenter places and screens with their pictures, a presenter's and a
// screen's properties, deleting a slot, and making a model object a screen.

#include "app/screens/live_studio_workspace/studio_vec.h"

#include <nlohmann/json.hpp>

#include <QString>

class LiveStudioWorkspace;
class QVBoxLayout;

class StudioPeoplePanel {
public:
    using Json = nlohmann::ordered_json;

    explicit StudioPeoplePanel(LiveStudioWorkspace& ws);

    void install();
    void deleteSlot(const QString& id);
    // Makes a model object a screen at a surface point (or selects its screen).
    void makeScreen(const QString& object, const StudioVec3& mark);
    // "Box <n>" of the box a slot shows, or empty.
    QString sourceLabel(const QString& slotId) const;

    // A list of four crop values read as the panel shows them.
    static std::array<double, 4> cropOf(const Json& slot);
    static StudioVec3 posOf(const Json& slot);

private:
    void build(QVBoxLayout* rows);
    void presenterProps(QVBoxLayout* rows, const QString& id);
    void screenProps(QVBoxLayout* rows, const QString& id);
    void pictureRow(QVBoxLayout* rows, const QString& id);
    Json* slot(const QString& id);

    LiveStudioWorkspace& ws_;
};
