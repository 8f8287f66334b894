#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

class QComboBox;
class QLabel;

// The edition a content screen works on, chosen in a drop-down ("Editing pages for"):
// MASTER first, the other editions by name. The drop-down always holds an item for
// the edition in force, so its label never names an edition other than the one the
// screen writes to.
class EditionScope : public QWidget {
    Q_OBJECT
public:
    struct Edition {
        QString key;
        QString name;
    };

    EditionScope(const QString& caption, const QString& logTag, QWidget* parent = nullptr);

    // Asks the backend for the editions (first page); every failure stays inside.
    QCoro::Task<void> loadResellers();
    QString current() const { return current_; }
    // Sets the edition without telling changed() (a reseller's own edition).
    void setCurrent(const QString& key);
    // "<name> (<key>)" for a loaded edition, else the key itself.
    QString resellerLabel(const QString& key) const;
    const std::vector<Edition>& editions() const { return editions_; }
    QComboBox* chooser() const { return chooser_; }
    // Picks an edition as the user would.
    void choose(const QString& key);

    static std::vector<Edition> sortedEditions(const nlohmann::ordered_json& resellers);
    // The "resellers" of the first page (a missing list counts as empty); none when the
    // backend refuses. A transport failure is thrown.
    static QCoro::Task<std::optional<nlohmann::ordered_json>> fetchResellers();

signals:
    void changed(const QString& key);

private:
    void fill();

    QString logTag_;
    QString current_ = QStringLiteral("MASTER");
    std::vector<Edition> editions_;
    QComboBox* chooser_ = nullptr;
    bool filling_ = false;
};
