#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <optional>

class QLabel;
class QStackedWidget;
class QVBoxLayout;

// One of the distributor's agencies: its summary and the actions on it (its reporters
// and their devices, its fixed logo, releasing its device, its name and phone, its
// password). The record is looked up in the whole list the backend returns; a load
// that fails keeps what was shown, so a first load that fails reads "Agency not found.".
class SubAgencyDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit SubAgencyDetailScreen(qint64 id, QWidget* parent = nullptr);

    // A round badge with the name's first letter in upper case ("?" for no name).
    static QLabel* avatar(const QString& name, QWidget* parent);
    // The record of `list` whose id, read as a number and made whole, is `id`.
    static std::optional<Json> recordIn(const Json& list, qint64 id);

    QCoro::Task<void> load();
    QCoro::Task<void> editDetails();
    QCoro::Task<void> resetDevice();
    QCoro::Task<void> openLogo();
    void openReporters();
    void resetPassword();

    qint64 id() const { return id_; }
    bool isLoading() const { return loading_; }
    const std::optional<Json>& record() const { return record_; }
    QString title() const;
    bool notFoundShown() const;
    // The action row of that title, or null.
    QWidget* actionRow(const QString& title) const;

private:
    void snack(const QString& text, bool error);
    void redraw();
    QWidget* summaryBox(const Json& record);
    QWidget* actionLine(const QString& icon, const QString& title, const QString& note, std::function<void()> run);

    qint64 id_ = 0;
    bool loading_ = true;
    std::optional<Json> record_;
    QLabel* title_ = nullptr;
    QStackedWidget* state_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* contentColumn_ = nullptr;
};
