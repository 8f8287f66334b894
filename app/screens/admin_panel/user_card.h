#pragma once

#include <nlohmann/json.hpp>

#include <QDateTime>
#include <QFrame>

#include <functional>

class QToolButton;

// One account of the user list: who it is, its role and state, how to reach it, its id
// and joining date, the last and next sales follow-up, and the action menu the signed-in
// role is offered. The card holds no state of its own: the list rebuilds it from a copy
// of the record, and everything it does goes through the hooks the list gives it.
class UserCard : public QFrame {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;

    struct Hooks {
        std::function<void(const Json&)> info;                     // the info sheet
        std::function<void(const Json&)> followup;                 // the follow-up sheet
        std::function<void(const Json&)> call;
        std::function<void(const Json&)> whatsapp;
        std::function<void(const QString&)> copy;                  // "Copied: <text>"
        std::function<void(const QString&, const Json&)> action;   // a menu entry's value
    };

    UserCard(const Json& record, const Json& ownUser, const QString& signedInRole, Hooks hooks, QWidget* parent = nullptr);

    // "Now" for the follow-up ages and due pills; tests fix it.
    static void setClockForTesting(std::function<QDateTime()> now);
    static QDateTime now();

    const Json& record() const { return record_; }
    bool own() const { return own_; }
    // The texts of the chips, pills and lines as shown (for tests and the info sheet).
    QStringList shownTexts() const;
    QToolButton* menuButton() const { return menu_; }
    QStringList menuLabels() const;
    // Runs a menu entry as choosing it does.
    void choose(const QString& value);

private:
    QWidget* headRow(const QString& signedInRole);
    QWidget* contactLine();
    QWidget* metaLine();
    QWidget* followupRow();

    Json record_;
    bool own_ = false;
    Hooks hooks_;
    QToolButton* menu_ = nullptr;
};
