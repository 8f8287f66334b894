#pragma once
// Panel rows described by a table: each row reads one key of a map the panel finds again
// at every change (an undo may have replaced it), writes it through the workspace's one
// edit, and follows the map between panel rebuilds.

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <string>
#include <vector>

class LiveStudioWorkspace;
class QVBoxLayout;
class QWidget;

struct StudioProp {
    enum class Kind { Number, Slider, Switch, Colour, Text };
    QString label;
    Kind kind;
    std::string key;
    double min = -1e9;
    double max = 1e9;
    double step = 0.05;
    int decimals = 2;
    nlohmann::ordered_json shownWhenMissing = 0.0;
    // Merge key word: joined with the target's id; empty for one undo step per change.
    QString merge{};
};

class StudioPropRows {
public:
    using Json = nlohmann::ordered_json;
    // The map the rows edit, found again for every change; null when it went.
    using Target = std::function<Json*()>;

    static std::vector<QWidget*> build(LiveStudioWorkspace& ws, const Target& target, const QString& id,
                                       const std::vector<StudioProp>& props);
    static void add(LiveStudioWorkspace& ws, QVBoxLayout* rows, const Target& target, const QString& id,
                    const std::vector<StudioProp>& props);
};
