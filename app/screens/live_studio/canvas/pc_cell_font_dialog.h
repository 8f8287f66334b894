#pragma once
// The font choice of a group of table cells: the studio's own families, then the font
// catalogue's, each once, in a 380 × 480 dialog with a search field above the list. A
// tap on a row closes it with that family.

#include <qcoro/qcorofwd.h>

#include <QDialog>
#include <QString>
#include <QStringList>

#include <optional>

class QLineEdit;
class QListWidget;

class PcCellFontDialog : public QDialog {
public:
    static constexpr int kW = 380;
    static constexpr int kH = 480;

    PcCellFontDialog(QStringList families, QString current, QWidget* parent = nullptr);

    // The families offered, in order, each once.
    static QStringList families();
    // The families whose lower-cased name holds the trimmed, lower-cased search.
    static QStringList matching(const QStringList& families, const QString& search);
    // The chosen family; nothing when dismissed.
    static QCoro::Task<std::optional<QString>> choose(QWidget* at, QString current);

    QLineEdit* search() const { return search_; }
    QListWidget* list() const { return list_; }
    QString chosen() const { return chosen_; }

private:
    void fill();

    QStringList families_;
    QString current_;
    QString chosen_;
    QLineEdit* search_ = nullptr;
    QListWidget* list_ = nullptr;
};
