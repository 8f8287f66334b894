#pragma once

#include <QMainWindow>

#include <string>
#include <vector>

namespace engine_qt {
class Embedding;
}

namespace runner {

// The one top-level window: hosts the application's root view. Created hidden;
// shown once the application has built its first screen. Closing it ends the run.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    MainWindow(engine_qt::Embedding* embedding, std::string appModulePath,
               std::vector<std::string> arguments);

    // Registers the plug-ins, loads the application module and installs its root.
    // False when the module or its root cannot be had (the runner then exits with 1).
    bool create(const QString& title, const QPoint& origin, const QSize& size);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    engine_qt::Embedding* embedding_;
    std::string appModulePath_;
    std::vector<std::string> arguments_;
};

} // namespace runner
