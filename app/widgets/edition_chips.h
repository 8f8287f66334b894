#pragma once

#include <nlohmann/json_fwd.hpp>
#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <vector>

class QHBoxLayout;
class QPushButton;

// The edition filter of the release lists: "Reseller:" and a row of chips, "All" (every
// edition) first, then the built-in "MASTER (default)" and the editions the backend
// lists, in its order. The same entries feed the screens' dialogs.
class EditionChips : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString key;  // "MASTER" for an entry without a key
        QString name; // the key when the entry has no name
    };

    explicit EditionChips(QWidget* parent = nullptr);

    // First page of the editions; a refusal or a failure keeps what is held, silently.
    QCoro::Task<void> loadResellers();
    // The built-in entry, then the listed editions other than any spelling of MASTER.
    static std::vector<Entry> chipEntries(const nlohmann::ordered_json& resellers);

    const std::vector<Entry>& entries() const { return entries_; }
    QString filterKey() const { return filter_; }
    // As a click on the chip of `key`: nothing when it is already the filter.
    void select(const QString& key);
    QPushButton* chip(const QString& key) const;
    QStringList chipLabels() const;

signals:
    void filterChanged(const QString& key);

private:
    void render();

    std::vector<Entry> entries_;
    QString filter_;
    QHBoxLayout* row_ = nullptr;
    std::vector<QPushButton*> chips_;
};
