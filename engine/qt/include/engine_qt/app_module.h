#pragma once

#include <string>
#include <vector>

class QWidget;

namespace engine_qt {

class Embedding;

// What the runner hands the application module when it starts it.
struct AppLaunchContext {
    std::vector<std::string> arguments; // the command line without the program name
    Embedding* embedding = nullptr;
    QWidget* window = nullptr;          // the main window that will host the root
};

// The application module exports one C function with this signature under
// kAppEntrySymbol; it returns the root widget (null when the app cannot start).
using AppEntryFunction = QWidget* (*)(const AppLaunchContext* context);
inline constexpr const char* kAppEntrySymbol = "tarnwick_app_main";

} // namespace engine_qt
