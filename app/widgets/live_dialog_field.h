#pragma once

#include <QString>
#include <QWidget>

class QLineEdit;
struct ZqTextStyle;

// What a text field of a live dialog shows around its text: a floating label, a hint and
// a suffix. It never shows a length counter.
struct LiveFieldDecoration {
    QString hint;
    QString label;
    QString suffix;
    QString counterText; // always empty
};

// A one-line text field in the live dialogs' field look: always filled with the raised
// panel colour, 12 px inside, radius 10; a 1 px border (1.5 px red while focused, the
// danger red for an error, 50 % when disabled); label, hint and suffix in 13 px muted
// text, the label floating up in red once the field has focus or content.
class LiveDialogField : public QWidget {
    Q_OBJECT
public:
    LiveDialogField(const LiveFieldDecoration& decoration, const ZqTextStyle& textStyle, QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }
    void setError(bool error);
    bool hasError() const { return error_; }
    bool labelFloats() const;

    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeEditor();

    LiveFieldDecoration decoration_;
    QLineEdit* edit_;
    bool error_ = false;
};
