#pragma once

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

// The kit's text field: an optional label 3 px above a compact field on the panel
// colour with a 1 px border (1.5 px accent while it has the keyboard focus). One line
// when maxLines is 1 (Enter reports submitted()), else a box of that many lines.
// Every edit reports edited(); the text lives in the field.
class ZqField : public QWidget {
    Q_OBJECT
public:
    explicit ZqField(int maxLines = 1, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    void setHint(const QString& hint);
    void setText(const QString& text);
    QString text() const;
    // The editor of a one-line field (null for a multi-line one), and the other way round.
    QLineEdit* lineEdit() const { return line_; }
    QPlainTextEdit* textEdit() const { return box_; }
    bool hasFieldFocus() const;

signals:
    void edited(const QString& text);
    void submitted(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void style();

    QWidget* label_ = nullptr;
    QWidget* frame_;
    QLineEdit* line_ = nullptr;
    QPlainTextEdit* box_ = nullptr;
    bool settingText_ = false;
};
