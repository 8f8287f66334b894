/*
 * Finds a library beside the binary that holds this code, loads it and looks up one symbol.
 */
#include "app/utils/sibling_module.h"

#include <dlfcn.h>

#include <string>

void* SiblingModule::resolve(const char* fileName, const char* symbol, QString& error)
{
    Dl_info self {};
    // This function's own address tells which loaded file contains it, so the working directory
    // plays no part.
    if (!dladdr(reinterpret_cast<const void*>(&SiblingModule::resolve), &self) || !self.dli_fname) {
        error = QStringLiteral("%1 cannot be found: the application module has no path").arg(QString::fromUtf8(fileName));
        return nullptr;
    }
    std::string path = self.dli_fname;
    // Keeps the last slash: "/opt/x/a.so" becomes "/opt/x/" plus fileName.
    path = path.substr(0, path.find_last_of('/') + 1) + fileName;
    // RTLD_NOW reports unresolved functions here rather than at a later call.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        error = QStringLiteral("%1 cannot load: %2").arg(QString::fromUtf8(fileName), QString::fromUtf8(dlerror()));
        return nullptr;
    }
    void* address = dlsym(library, symbol);
    if (!address)
        error = QStringLiteral("%1 has no %2").arg(QString::fromUtf8(fileName), QString::fromUtf8(symbol));
    return address;
}
