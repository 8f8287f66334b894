#pragma once

#include <QWidget>

class QLabel;
class QPushButton;

// The band shown while cards are being selected: the count, select or deselect all,
// delete and cancel. The owner keeps the selection and says what to show.
class SelectModeBar : public QWidget {
    Q_OBJECT
public:
    explicit SelectModeBar(QWidget* parent = nullptr);
    void setState(int selected, bool allSelected, bool busy);
    QPushButton* selectAllButton() const { return selectAll_; }
    QPushButton* deleteButton() const { return delete_; }
    QPushButton* cancelButton() const { return cancel_; }
    QString countText() const;

signals:
    void selectAllClicked();
    void deleteClicked();
    void cancelClicked();

private:
    QLabel* count_ = nullptr;
    QPushButton* selectAll_ = nullptr;
    QPushButton* delete_ = nullptr;
    QPushButton* cancel_ = nullptr;
};
