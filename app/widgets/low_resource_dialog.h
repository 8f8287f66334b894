#pragma once
// "Device resources low": what is short before an export, with Re-check, Export anyway
// and Use Safe Mode. Closing it any other way gives no answer.

#include <qcoro/qcorofwd.h>

#include <QDialog>

#include <functional>
#include <optional>

#include "app/services/export_resource_guard.h"

class LowResourceDialog : public QDialog {
    Q_OBJECT
public:
    enum class Answer { recheck, safe, anyway };

    LowResourceDialog(const ExportResourceGuard::Verdict& verdict, QWidget* parent = nullptr);
    std::optional<Answer> answer() const { return answer_; }
    void choose(Answer answer);

    static QCoro::Task<std::optional<Answer>> ask(QWidget* parent, ExportResourceGuard::Verdict verdict);
    static inline std::function<void(LowResourceDialog&)> onShownForTesting;

private:
    std::optional<Answer> answer_;
};
