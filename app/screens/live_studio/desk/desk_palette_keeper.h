#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

// Gives every widget of the desk the desk's palette as it is styled. Under the app's
// style sheet a widget takes the app's palette, never its parent's, so a label or slider
// of the light desk that names no colour of its own drew in the app's dark look (near
// white on white). Roles a widget or its style sheet gave a colour other than the app's
// stay as they are; the desk's own windows (dialogs, menus) keep their looks.
class DeskPaletteKeeper : public QObject {
public:
    explicit DeskPaletteKeeper(QWidget* desk);
    ~DeskPaletteKeeper() override;

    // Every widget on the desk now: the desk's style sheet, set again for a new look,
    // styled them all again in the app's colours.
    void keepAll() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keep(QWidget* widget) const;

    QPointer<QWidget> desk_;
};
