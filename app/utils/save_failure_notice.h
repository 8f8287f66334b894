#pragma once

#include <QString>

#include <functional>

// Tells the user that a change did not reach the disk. Stores call `report` when a
// write failed; the root view listens and shows the sentence as a notice. Without a
// listener (early start-up, tests) the failure is only logged. UI thread only.
class SaveFailureNotice {
public:
    using Listener = std::function<void(const QString& sentence)>;

    // `what` names the store for the user ("Settings"), `error` is the reason.
    static void report(const QString& what, const QString& error);
    // The one listener (null removes it).
    static void setListener(Listener listener);
    // The sentence that `report` hands on.
    static QString sentence(const QString& what, const QString& error);
};
