#pragma once

#include <nlohmann/json.hpp>
#include <qcoro/qcorofwd.h>

#include <functional>

#include "app/widgets/bottom_sheet.h"

// Everything the panel knows about one account, read from its record: a header with
// the state, then the contact, profile, social-link and account sections, each row and
// each section left out when it has nothing to show. Its actions are the panel's
// contact operations, given as hooks; "Call" and "WhatsApp" close the sheet first.
class UserInfoSheet : public BottomSheet {
    Q_OBJECT
public:
    using Json = nlohmann::ordered_json;
    struct Hooks {
        std::function<void(const QString& text, const QString& label)> copy; // "<label> copied"
        std::function<void(const QString& text)> launch;                     // a link, "mailto:..."
        std::function<void(const Json& record, const QString& phone)> call;
        std::function<void(const QString& phone)> whatsapp;
    };

    UserInfoSheet(QWidget* context, const Json& record, Hooks hooks);

    static QCoro::Task<void> open(QWidget* context, Json record, Hooks hooks);

    // Section titles and row labels in order, as shown (for tests).
    QStringList sectionTitles() const;
    QStringList rowLabels() const;
    // Runs a row's action button ("Copy", "Mail", "Call", "WhatsApp", "Open").
    bool trigger(const QString& rowLabel, const QString& action);

private:
    QString value(const char* key) const;
    void addSection(const QString& title, const std::vector<QWidget*>& rows);
    QWidget* infoRow(const QString& glyph, const QString& label, const QString& value,
                     const std::vector<std::pair<QString, std::function<void()>>>& actions, const QColor& tint = QColor());
    QWidget* linkRow(const QString& label, const QString& link, QWidget* leading);

    Json record_;
    Hooks hooks_;
    QWidget* column_ = nullptr;
};
