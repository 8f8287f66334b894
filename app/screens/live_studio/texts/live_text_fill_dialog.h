#pragma once
// The fill dialog of a text box or a group of table cells (at most 420 wide): pages
// Colour, Gradient and Picture; every choice goes to all the boxes at once, read from the
// first. "No fill" keeps the picture; "Done" and the close button keep every change.

#include <QDialog>
#include <QPointer>
#include <QStringList>

class LiveTextBoxes;
class QVBoxLayout;
class ZqSegmented;
struct LiveText;

class LiveTextFillDialog : public QDialog {
    Q_OBJECT
public:
    static constexpr int kMaxWidth = 420;

    LiveTextFillDialog(LiveTextBoxes* boxes, QString title, QStringList ids, QWidget* parent = nullptr);

    QString page() const { return page_; }
    void setPage(const QString& page);
    bool busy() const { return busy_; }
    void setBusy(bool busy);
    void refreshDialog();

private:
    LiveText* first() const;
    void apply(const std::function<void(LiveText&)>& edit);

    QPointer<LiveTextBoxes> boxes_;
    QStringList ids_;
    QString page_;
    bool busy_ = false;
    ZqSegmented* pages_ = nullptr;
    QVBoxLayout* body_ = nullptr;
};
