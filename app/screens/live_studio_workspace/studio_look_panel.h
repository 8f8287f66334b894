#pragma once
// The Look tab: colour themes for the glows, each glow group, the light level of the whole
// studio and, in Advanced mode, the rendering settings with the window's quality, then the
// model's objects. A selected object's properties sit between the two.

#include <nlohmann/json.hpp>

#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class LiveStudioWorkspace;
class QVBoxLayout;
class StudioObjectsPanel;

class StudioLookPanel {
public:
    using Json = nlohmann::ordered_json;

    struct Theme {
        const char* name;
        std::array<std::uint32_t, 3> colours;
    };
    static const std::vector<Theme>& themes();

    explicit StudioLookPanel(LiveStudioWorkspace& ws);
    ~StudioLookPanel();

    void install();
    // Colours the glow groups in turn with the theme's three colours, as one undo step.
    void applyTheme(const QString& name);
    StudioObjectsPanel& objects() { return *objects_; }

private:
    void build(QVBoxLayout* rows);
    void themeChips(QVBoxLayout* rows);
    void glowRows(QVBoxLayout* rows);
    void moreBlock(QVBoxLayout* rows);
    QString shape() const;
    // A map of the document read by the panel: an empty one is put in when it is missing.
    Json* section(const char* key);

    LiveStudioWorkspace& ws_;
    std::unique_ptr<StudioObjectsPanel> objects_;
};
