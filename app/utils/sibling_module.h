#pragma once
// A module of the application that lies beside the application module (bin/data/), loaded
// when a feature first needs it rather than with every start of the application: the
// libraries behind it (FFmpeg, the web engine) cost each start far more than they give
// one that never uses them. A module stays loaded once found.

#include <QString>

class SiblingModule {
public:
    // The address of `symbol` in the module `fileName`, loaded on the first call; null
    // with `error` set when the module or the symbol is missing.
    static void* resolve(const char* fileName, const char* symbol, QString& error);
};
