#pragma once

#include <QString>

#include <functional>

class QWidget;

// The system file picker and save dialog of the account menu. Tests answer them by
// setting the hooks; without a hook the toolkit's dialogs open. An empty answer is a
// cancel.
class PanelFileDialogs {
public:
    using OpenHook = std::function<QString(QWidget* parent)>;
    using SaveHook = std::function<QString(QWidget* parent, const QString& title, const QString& proposedName)>;

    // One file of any type.
    static QString openFile(QWidget* parent);
    // A save dialog offering only "ntd", which it appends to a typed name, so its
    // question about replacing a file covers the final name.
    static QString saveFile(QWidget* parent, const QString& title, const QString& proposedName);

    static void setHooksForTesting(OpenHook open, SaveHook save);

private:
    static inline OpenHook openHook_;
    static inline SaveHook saveHook_;
};
