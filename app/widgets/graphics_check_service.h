#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>

#include <optional>
#include <vector>

// One graphics adapter reported by the graphics probe.
struct GpuAdapterInfo {
    QString name;
    QString driver;
};

// The outcome of one graphics probe.
struct GraphicsCheckResult {
    bool ok = false;   // only when the reply's "ok" is the boolean true
    QString reason;
    QString glRenderer;
    QString glVersion;
    std::vector<GpuAdapterInfo> adapters; // unnamed adapters included
};

// Asks the editor canvas plug-in whether the graphics stack can run the editor.
class GraphicsCheckService {
public:
    static constexpr const char* kChannel = "com.orv.pellorin.tarnwickapp/editor_canvas";

    // Nothing when the call fails or the reply is not a map.
    static QCoro::Task<std::optional<GraphicsCheckResult>> probe();
    static std::optional<GraphicsCheckResult> fromReply(const nlohmann::ordered_json& reply);
    // The lines naming each named adapter and its driver, trimmed.
    static QString detailsText(const GraphicsCheckResult& result);
    static QCoro::Task<void> showDriverUpdateDialog(QWidget* context, GraphicsCheckResult result);
};

// "Update your graphics driver": shown when the editor's canvas cannot start.
class DriverUpdateDialog : public QDialog {
    Q_OBJECT
public:
    explicit DriverUpdateDialog(const GraphicsCheckResult& result, QWidget* parent = nullptr);
};
