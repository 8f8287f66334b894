#pragma once

class QScrollArea;
class QVBoxLayout;
class QWidget;

// The panel's tabs scroll as a whole: a frameless scroll area fills the tab and holds one
// page whose column keeps the tabs' common 24 px margins.
struct PanelScrollPage {
    QScrollArea* scroll = nullptr;
    QWidget* page = nullptr;
    QVBoxLayout* column = nullptr;

    static PanelScrollPage fill(QWidget* tab, int spacing);
};
