#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <vector>

class AgencyAssignController;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class Spinner;

// "Reporter Content": the agency switches whole catalogue categories on or off for its
// reporters, or opens a category to pick subcategories, templates and the home page's
// subcategories. The page owns the choices' controller and lends it to the category
// pages it opens; those hold it weakly, so pages may go away in any order.
class AgencyContentScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    static constexpr int kMaxCardWidth = 220;
    static constexpr double kCardAspect = 0.85;
    static constexpr int kCardGap = 10;

    explicit AgencyContentScreen(QWidget* parent = nullptr);

    // Loads the catalogue and the agency's choices together; a refusal keeps the cards.
    QCoro::Task<void> load();
    bool isLoading() const { return loading_; }
    AgencyAssignController* controller() const { return controller_; }
    const Json& categories() const { return categories_; }
    // "loading", "empty" or "grid".
    QString face() const;
    QWidget* cardOf(qint64 id) const;
    // Opens the category page of the card in assign mode.
    void openCategory(qint64 id);

    // A record's id: an integer as it is, else its text in decimal, 0 when that fails.
    static qint64 catId(const Json& record);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Card {
        qint64 id = 0;
        int subcategories = 0;
        QWidget* frame = nullptr;
        QToolButton* badge = nullptr;
        Spinner* busy = nullptr;
        QLabel* status = nullptr;
    };
    void rebuildCards();
    void refreshCards();
    void refreshCard(const Card& card) const;
    void layoutCards();
    Card makeCard(const Json& record, QWidget* parent);

    AgencyAssignController* controller_ = nullptr;
    Json categories_ = Json::array();
    bool loading_ = true;
    QStackedWidget* state_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* canvas_ = nullptr;
    QLabel* strip_ = nullptr;
    std::vector<Card> cards_;
};
