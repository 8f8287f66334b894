/*
 * Builds the main window around a root widget that comes from a shared library loaded at run time.
 * create() does the work in order: window geometry, plug-in registration, dlopen, entry lookup,
 * then the entry call that returns the root. A failure to get the module, its entry or its root is
 * reported on stderr and returned as false, and closing the window ends the event loop.
 */
#include "main_window.h"

#include <QApplication>
#include <QCloseEvent>

#include <dlfcn.h>

#include <cstdio>

#include "engine_qt/app_module.h"
#include "engine_qt/embedding.h"
#include "plugin_registration.h"

namespace runner {

MainWindow::MainWindow(engine_qt::Embedding* embedding, std::string appModulePath,
                       std::vector<std::string> arguments)
    : embedding_(embedding), appModulePath_(std::move(appModulePath)),
      arguments_(std::move(arguments))
{
}

bool MainWindow::create(const QString& title, const QPoint& origin, const QSize& size)
{
    setWindowTitle(title);
    setMinimumSize(800, 600);
    move(origin);
    resize(size);

    // Every channel has its handler before the application first calls it.
    registerPlugins(embedding_->pluginRegistry());
    registerNativePlugins(embedding_->pluginRegistry());

    // The module stays loaded for the life of the process.
    void* module = dlopen(appModulePath_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
        std::fprintf(stderr, "[Runner] cannot load the application module %s: %s\n",
                     appModulePath_.c_str(), dlerror());
        return false;
    }
    auto entry = reinterpret_cast<engine_qt::AppEntryFunction>(dlsym(module, engine_qt::kAppEntrySymbol));
    if (!entry) {
        std::fprintf(stderr, "[Runner] %s has no entry %s\n", appModulePath_.c_str(),
                     engine_qt::kAppEntrySymbol);
        return false;
    }
    // The context is a local, so the pointer given to the entry is good only until create()
    // returns.
    engine_qt::AppLaunchContext context;
    context.arguments = arguments_;
    context.embedding = embedding_;
    context.window = this;
    QWidget* root = entry(&context);
    if (!root) {
        std::fprintf(stderr, "[Runner] the application module gave no root view\n");
        return false;
    }
    setCentralWidget(root);
    root->setFocus();
    return true;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    event->accept();
    // main() turns off quitting on the last closed window, so without this call the loop would run
    // on.
    QApplication::quit();
}

} // namespace runner
