#pragma once

#include <QString>
#include <QToolButton>

#include <functional>
#include <vector>

struct LivePalette;

// A button showing the chosen entry of a list with a ▾, opening the list as a menu; an
// empty list shows `emptyText` greyed in the menu. Each entry's id goes to `pick`.
class ZqPickButton : public QToolButton {
public:
    struct Entry {
        QString label;
        QString id;
    };
    // `shown` is the chosen entry's name, or nothing for none.
    ZqPickButton(const LivePalette& pal, const QString& shown, bool chosen, const std::vector<Entry>& entries,
                 const QString& emptyText, std::function<void(const QString& id)> pick, QWidget* parent);
};
