#pragma once

#include <QObject>
#include <QString>

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <set>

// What an agency has activated for its reporters: categories, subcategories, templates
// and subcategories on the reporters' home page. Owned by the agency content screen and
// lent to the category and subcategory screens, which read it, call toggle() and redraw
// on changed().
class AgencyAssignController : public QObject {
    Q_OBJECT
public:
    using Ids = std::set<qint64>;
    explicit AgencyAssignController(QObject* parent = nullptr);

    void setActivated(const Ids& categories, const Ids& subcategories, const Ids& templates, const Ids& homeSubs);
    // Reads the agency's choices from the backend. A refusal or failure keeps the sets as
    // they were; listeners hear once at the end either way. Never fails.
    QCoro::Task<void> load();
    // Ids of a reply list: integers as they are, anything else by its text in decimal
    // (so 12.0, whose text is "12.0", is dropped); only ids above 0 remain.
    static Ids toInts(const nlohmann::ordered_json& value);

    bool isCategoryAllowed(qint64 id) const { return categories_.count(id) > 0; }
    bool isSubAllowed(qint64 id) const { return subcategories_.count(id) > 0; }
    bool isTemplateAllowed(qint64 id) const { return templates_.count(id) > 0; }
    bool isHomeSub(qint64 id) const { return homeSubs_.count(id) > 0; }
    // A toggle of the item ("category", "subcategory", "home_sub", "template") waits.
    bool isBusy(const QString& kind, qint64 id) const;

    // Changes the set at once and notifies, then asks the backend and undoes the change
    // when it refuses or cannot be reached; notifies again at the end. The undo works on
    // the set as it is then (a load may have replaced it meanwhile). A toggle of an item
    // that is still busy is ignored, so a double tap sends one request. A kind not named
    // above changes the templates. Never fails.
    QCoro::Task<void> toggle(QString kind, qint64 id, bool allowed);

signals:
    void changed();

private:
    Ids& setOf(const QString& kind);
    void apply(const QString& kind, qint64 id, bool allowed);

    Ids categories_, subcategories_, templates_, homeSubs_;
    std::set<QString> busy_;
};
