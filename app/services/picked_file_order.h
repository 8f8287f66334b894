#pragma once

#include <QObject>
#include <QPointer>
#include <QStringList>

class QFileDialog;

// The files a file dialog gives back, in the order the user picked them. The dialog's own
// list follows its selection model, which sorts its ranges into the view's row order
// whenever the view re-sorts (a file arriving in the folder, the folder's details read in
// late, a click on a column header), so a reel's pictures picked one by one with Ctrl
// would come back in name order. The dialog reports each file the user makes current;
// that order is kept here. Lives as long as the dialog it follows.
class PickedFileOrder : public QObject {
public:
    explicit PickedFileOrder(QFileDialog* dialog);

    // The dialog's selected files: those the user made current, in the order they last
    // became current, then the rest (a Shift range's inner rows, typed names) in the
    // dialog's order.
    QStringList selectedFiles() const;

    static QStringList inPickedOrder(const QStringList& selected, const QStringList& madeCurrent);

private:
    void noteCurrent(const QString& path);

    QPointer<QFileDialog> dialog_;
    QStringList madeCurrent_;
};
