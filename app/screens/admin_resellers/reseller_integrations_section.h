#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <QWidget>

#include <vector>

class QLabel;
class QLineEdit;
class QToolButton;
class QVBoxLayout;

// The "Connected apps" part of the edition editor: one card per outside provider
// (Google Drive, YouTube, Facebook) with the app identifiers and the secret the provider
// issued for this edition. Secrets are write-only: the backend says only whether one is
// stored, and a blank secret field keeps it. A new record shows a line asking to save it
// first.
class ResellerIntegrationsSection : public QWidget {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Provider {
        const char* code;
        QString title;
        QString description;
        QString idLabel;
        QString idHint;
        QString secretLabel;
        bool redirect;   // shows the Drive callback address
        QString devLabel; // empty: no development identifier field
        QString devHelp;
    };
    static const std::vector<Provider>& providers();
    // The Drive callback address on the organisation's web host.
    static QString driveRedirectUrl();
    // Whether a card counts as set up: an identifier (or, where the provider has that
    // field, a development identifier) and a secret stored or typed.
    static bool isSetUp(const Provider& p, const QString& id, const QString& devId, bool secretSaved, const QString& typedSecret);

    ResellerIntegrationsSection(qint64 resellerId, QWidget* parent);

    // Fills the cards from the backend; a refusal or failure leaves them empty and
    // unreported.
    QCoro::Task<void> load();
    // Sends the three cards; true only when the backend confirmed.
    QCoro::Task<bool> save(qint64 resellerId);
    // Whether the stored keys were read: only then may the cards be saved over them.
    bool loaded() const { return loaded_; }
    bool isLoading() const { return loading_; }

    QString chipText(const char* code) const;
    QLineEdit* idField(const char* code) const;
    QLineEdit* devField(const char* code) const;
    QLineEdit* secretField(const char* code) const;
    QString secretHelp(const char* code) const;
    QToolButton* secretEye(const char* code) const;

private:
    struct Card {
        const Provider* meta = nullptr;
        QLabel* chip = nullptr;
        QLineEdit* id = nullptr;
        QLineEdit* dev = nullptr;  // null where the provider has no such field
        QString hiddenDev;          // the development identifier kept for the others
        QLineEdit* secret = nullptr;
        QLabel* secretHelp = nullptr;
        QToolButton* eye = nullptr;
        bool secretSaved = false;
    };
    QWidget* buildCard(Card& card);
    void refreshCard(Card& card);
    const Card* cardOf(const char* code) const;
    QString devText(const Card& card) const;

    qint64 resellerId_;
    bool loading_ = false;
    bool loaded_ = false;
    QWidget* busy_ = nullptr;
    std::vector<Card> cards_;
};
