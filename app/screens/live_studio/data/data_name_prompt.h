#pragma once
// The name prompt of the data panels' bulletins and states.

#include <qcoro/qcorofwd.h>

#include <QString>

#include <memory>
#include <optional>

class QWidget;

class DataNamePrompt {
public:
    // The typed name, trimmed; none when the prompt was cancelled or left blank, or when
    // the panel closed while it was open. `alive` is the panel's own flag, read after the
    // wait because the panel may be gone by then.
    static QCoro::Task<std::optional<QString>> ask(QWidget* panel, std::shared_ptr<bool> alive, QString title,
                                                   QString initial);
};
