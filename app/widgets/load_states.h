#pragma once
// The four faces of a page that reads its content once: a spinner while loading, an
// empty message, an error message, and the list itself (a scrolling column the owner
// fills). One is shown at a time.

#include <QString>
#include <QWidget>

class QLabel;
class QStackedLayout;
class QVBoxLayout;

class LoadStates : public QWidget {
    Q_OBJECT
public:
    // `empty` becomes the empty face; the error face shows `errorText`.
    LoadStates(QWidget* empty, const QString& errorText, QWidget* parent = nullptr);

    void showLoading();
    void showEmpty();
    void showError();
    // Clears the column and shows the list face; the owner adds its rows after.
    QVBoxLayout* showList();
    // "loading", "empty", "error" or "list".
    QString shown() const;

private:
    QStackedLayout* stack_;
    QWidget* loading_;
    QWidget* empty_;
    QLabel* error_;
    QWidget* list_;
    QVBoxLayout* column_;
};
