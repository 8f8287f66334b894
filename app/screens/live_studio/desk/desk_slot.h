#pragma once
// The place of a desk panel that another part of the studio builds: a named frame with
// the panel's title and a plain line saying what will stand there, until that part puts
// its own widget in its place.

#include <QString>
#include <QWidget>

class QLabel;

class DeskSlot : public QWidget {
    Q_OBJECT
public:
    // `name` becomes the object name ("deskSlot.<name>") that finds the slot.
    DeskSlot(const QString& name, const QString& title, QWidget* parent = nullptr);

    QString name() const { return name_; }
    QString title() const { return title_; }

    static QString objectNameFor(const QString& name);

protected:
    // A slot too small for its note shows its title alone.
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* note_ = nullptr;
    QString name_;
    QString title_;
};
