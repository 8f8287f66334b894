#pragma once

#include <QWidget>

class QLabel;

// The frame of a first screen whose own pages are built elsewhere: a heading, the
// signed-in user's name and role, and "Sign out".
class PlaceholderScreen : public QWidget {
    Q_OBJECT
public:
    PlaceholderScreen(const QString& objectName, const QString& heading, QWidget* parent = nullptr);

    QString heading() const;

private:
    void signOut();
    QLabel* heading_;
};
