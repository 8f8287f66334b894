#pragma once
// "Choose a layout": how a live scene is laid out. A frame made in the frame studio (new,
// the last one for this canvas, or a saved one), a template picked elsewhere, or one of
// sixteen ready-made arrangements of source boxes, half of them with text boxes. It keeps
// no state of its own and ends by closing with a LayoutMakerResult, or with nothing when
// the operator keeps the current layout or cancels.
//
// Every answer that arrives after a wait (the frame studio, a caller's callback, the
// saved frames page) is used only while the chooser is still open.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

#include "app/models/json_read.h"
#include "app/models/live/scene_layout.h"
#include "app/models/project_type_config.h"
#include "app/screens/live_studio/frames/layout_maker_result.h"
#include "app/services/live/live_frame_store.h"
#include "app/widgets/desk/zq_icon.h"

class LayoutMakerGrid;
class LayoutMakerTile;
class QVBoxLayout;

class LiveLayoutMakerScreen : public QWidget {
    Q_OBJECT
public:
    static constexpr int kReadyTileWidth = 132;
    static constexpr int kReadyRowHeight = 110;

    // A caller's own way to a frame map; nothing when it was left without one.
    using MapCallback = std::function<QCoro::Task<std::optional<Json>>(QWidget* context)>;

    struct Options {
        bool isPortrait = false;
        ProjectTypeConfig canvasSize{};
        std::vector<SceneRect> currentRects;
        bool hasTemplate = false;
        bool returnPresets = false;
        bool blankAsResult = false;
        MapCallback onPickTemplate;
        MapCallback onSavedTemplates;
        std::function<void()> onImportScene;
    };

    // One ready-made layout: rectangle maps ("x", "y", "w", "h", "kind") and text maps.
    struct Ready {
        QString title;
        Json rects = Json::array();
        Json texts = Json::array();

        // For the preview only: every box as a plain video rectangle.
        std::vector<SceneRect> rectsAsScene() const;
        std::vector<SceneRect> textsAsScene() const;
    };

    explicit LiveLayoutMakerScreen(Options options, QWidget* parent = nullptr);

    const Options& options() const { return options_; }
    bool isClosed() const { return closed_; }
    // The stored frame the "Last template" tile reopens, as last looked up.
    const std::optional<LiveFrameEntry>& lastFrame() const { return last_; }

    static Json _r(double x, double y, double w, double h);
    static Json _t(const QString& label, double x, double y, double w, double h, int align = 1, double size = 0.055);
    static const std::vector<Ready>& _readyShapes();
    static const std::vector<Ready>& _readyWithText();
    // The six keys of a ready-made choice returned as it is.
    static Json readyResultMap(const Ready& ready);

    // The tile of that title, among every tile shown (tests and the gallery drive it).
    LayoutMakerTile* tile(const QString& title) const;
    QStringList gridTitles() const;

    // Ends the chooser once; later calls do nothing.
    void finish(std::optional<LayoutMakerResult> result);
    std::function<void(std::optional<LayoutMakerResult>)> onClose;

    // Pushes the chooser as a page of the navigator of `context` and answers how it ended.
    static QCoro::Task<std::optional<LayoutMakerResult>> push(QWidget* context, Options options);
    // Shows the chooser as a card over the window of `context`.
    static QCoro::Task<std::optional<LayoutMakerResult>> popup(QWidget* context, Options options);

    QCoro::Task<void> _openReady(Ready ready);

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* topBar();
    QWidget* sectionTitle(const QString& text);
    QWidget* readyRow(const std::vector<Ready>& layouts);
    LayoutMakerTile* addGridTile(const QString& title, const QString& subtitle, const ZqIcon& icon,
                                 std::function<void()> action);
    void rebuildGrid();
    void refreshLast();
    bool stillOpen() const;
    QCoro::Task<void> newTemplate();
    QCoro::Task<void> pickTemplate();
    QCoro::Task<void> lastTemplate();
    QCoro::Task<void> savedTemplates();
    // The frame studio's answer: a finished frame closes the chooser; none keeps it open.
    void takeStudioFrame(const std::optional<Json>& frameMap);

    Options options_;
    std::optional<LiveFrameEntry> last_;
    bool closed_ = false;
    LayoutMakerGrid* grid_ = nullptr;
    QList<LayoutMakerTile*> readyTiles_;
};
