#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

class CardColumn;
class QStackedWidget;
class QVBoxLayout;

// The agencies that name the signed-in user as their referrer, read-only. Loads fail
// silently: the page keeps what it showed (a failed first load reads as no referrals).
class MyReferersScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    explicit MyReferersScreen(QWidget* parent = nullptr);

    QCoro::Task<void> load();
    bool isLoading() const { return loading_; }
    const Json& referers() const { return referers_; }
    // "loading", "empty" or "list".
    QString face() const;

private:
    void redraw();

    Json referers_ = Json::array();
    bool loading_ = true;
    QStackedWidget* state_ = nullptr;
    CardColumn* cards_ = nullptr;
};
