#pragma once

#include <nlohmann/json_fwd.hpp>

#include <QStringList>
#include <QWidget>

#include <utility>
#include <vector>

namespace QCoro {
template <typename T>
class Task;
}
class QLabel;
class QPlainTextEdit;
class QStackedLayout;
class QToolButton;

// One export log stored on the backend: who exported, the result, method, time and
// date, and the run's whole log. Dark whatever the theme.
class AdminLogDetailScreen : public QWidget {
    Q_OBJECT
public:
    explicit AdminLogDetailScreen(int logId, QWidget* parent = nullptr);

    // The facts band as (label, value) pairs, in order.
    static std::vector<std::pair<QString, QString>> facts(const nlohmann::ordered_json& log);
    static QString titleFor(const nlohmann::ordered_json& log);

    QString title() const;
    QString errorText() const;
    bool loading() const;
    QString logText() const;

private:
    QCoro::Task<void> load();
    void showLog(const nlohmann::ordered_json& log);
    void showError(const QString& text);
    void copy();

    int id_;
    QString logData_;
    QLabel* title_;
    QToolButton* copy_;
    QStackedLayout* states_;
    QLabel* error_;
    QWidget* factsBand_;
    QPlainTextEdit* text_;
};
