#pragma once

#include <QWidget>

class QLineEdit;
class QPushButton;

// A search field searched only on Enter or "Search" (never while typing), and the
// orange "Clean 7d+" button, disabled while a clean-up or delete runs.
class SearchAndCleanBar : public QWidget {
    Q_OBJECT
public:
    explicit SearchAndCleanBar(const QString& hint, QWidget* parent = nullptr);
    void setBusy(bool busy);
    QLineEdit* field() const { return field_; }
    QPushButton* searchButton() const { return search_; }
    QPushButton* cleanButton() const { return clean_; }

signals:
    void searchRequested();
    void cleanRequested();

private:
    QLineEdit* field_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* clean_ = nullptr;
};
