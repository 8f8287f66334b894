#pragma once
// One line field of the scene's text editing: a one-line editor, or a multi-line one for
// a multi-line text box, hinted "Line <n>", and a check button at its end. While the
// editor differs from the stored line its border is amber and the check puts the line on
// screen; otherwise the check is dimmed ("On screen"). Only the border and the check
// follow the typing: the editor itself is never made again, so focus and cursor stay.

#include <QString>
#include <QWidget>

#include <functional>

class QLineEdit;
class QPlainTextEdit;
class QToolButton;

class SrcLineField : public QWidget {
    Q_OBJECT
public:
    static constexpr unsigned kChangedBorder = 0xFFE2A33C;

    SrcLineField(bool multiline, const QString& text, int number, QWidget* parent = nullptr);

    QString text() const;
    void setStored(const QString& stored);
    bool changed() const;
    QWidget* editor() const;
    QToolButton* check() const { return check_; }

    // Submitting the editor or a press on the lit check.
    std::function<void()> onCommit;

private:
    void restyle();

    QLineEdit* line_ = nullptr;
    QPlainTextEdit* lines_ = nullptr;
    QToolButton* check_ = nullptr;
    QString stored_;
};
