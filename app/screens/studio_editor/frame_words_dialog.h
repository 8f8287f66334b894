#pragma once
// "Text": the words of a text source in one field; Done (or Enter) answers the field as
// typed, Cancel answers nothing.

#include <QDialog>

class QLineEdit;

class FrameWordsDialog : public QDialog {
    Q_OBJECT
public:
    FrameWordsDialog(const QString& words, QWidget* parent = nullptr);
    QLineEdit* field() const { return field_; }
    QString words() const;

private:
    QLineEdit* field_;
};
