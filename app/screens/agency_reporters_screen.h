#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <functional>

class CardColumn;
class QLabel;
class QLineEdit;
class QStackedWidget;

// The reporters of one agency with the devices their accounts are locked to, and the
// release of a lock so the reporter can sign in on a new device. One page in two
// variants: administrators see any agency as cards with one reset per locked device and
// "Reset both"; a distributor sees one of its own agencies as searchable rows with one
// reset of every device each. What differs lives in the variant.
class AgencyReportersScreen : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Variant {
        bool distributor = false;
        QString title;
        qint64 agencyId = 0;
        std::function<QCoro::Task<Json>(qint64 agencyId)> load;
        std::function<QCoro::Task<Json>(const QString& platform, qint64 reporterId)> reset;
    };

    // The administrators' page for an agency of the directory.
    AgencyReportersScreen(qint64 agencyId, const QString& name, QWidget* parent = nullptr);
    // The distributor's page for one of its agencies (a record of its list).
    static AgencyReportersScreen* forSubAgency(const Json& record, QWidget* parent = nullptr);

    // "Reset device?" with `text`, "Cancel" and "Reset"; true on "Reset".
    static QCoro::Task<bool> askReset(QWidget* parent, const QString& text);
    // What the confirmation says for a reporter and a platform of this variant.
    QString confirmationText(const Json& reporter, const QString& platform) const;
    // "Device locked: Phone, PC" or "No device locked".
    static QString devicesLine(const Json& reporter);

    QCoro::Task<void> load();
    QCoro::Task<void> resetDevice(qint64 reporterId, QString platform);

    const Variant& variant() const { return variant_; }
    bool isLoading() const { return loading_; }
    const Json& reporters() const { return reporters_; }
    QLineEdit* searchField() const { return search_; }
    QString title() const;
    QWidget* rowOf(qint64 id) const;
    QString emptyLine() const;

private:
    AgencyReportersScreen(Variant variant, QWidget* parent);
    void build();
    void snack(const QString& text, bool error);
    void redraw();
    QWidget* adminCard(const Json& reporter);
    QWidget* distributorRow(const Json& reporter);
    const Json* recordOf(qint64 id) const;

    Variant variant_;
    Json reporters_ = Json::array();
    bool loading_ = true;
    QLabel* title_ = nullptr;
    QStackedWidget* state_ = nullptr;
    QLineEdit* search_ = nullptr;
    QWidget* empty_ = nullptr;
    QLabel* emptyText_ = nullptr;
    CardColumn* cards_ = nullptr;
};
