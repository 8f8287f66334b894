#pragma once

#include <QWidget>

// The training video page of the user panel. Its player is built elsewhere; this page
// holds its place with the title and a back arrow.
class HowToUseScreen : public QWidget {
    Q_OBJECT
public:
    explicit HowToUseScreen(QWidget* parent = nullptr);
};
