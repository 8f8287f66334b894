#pragma once
// A desk panel built from the studio state: it is made again only when the key of what
// it shows changed, so a refresh after every desk build costs a comparison, and a field
// being typed in keeps its focus while nothing it shows moved; while one of its sliders
// is held it is not built again.

#include <QString>
#include <QWidget>

class LiveStudio;
class QVBoxLayout;

class KeyedPanel : public QWidget {
    Q_OBJECT
public:
    KeyedPanel(LiveStudio& screen, QWidget* parent);

    void refresh();

protected:
    // What the panel shows, as text.
    virtual QString key() const = 0;
    // Fills the fresh content widget's column.
    virtual void build(QWidget* content, QVBoxLayout* column) = 0;
    // Runs before the key is compared.
    virtual void beforeRefresh() {}

    LiveStudio& screen_;

private:
    QVBoxLayout* outer_ = nullptr;
    QWidget* content_ = nullptr;
    QString key_;
    bool built_ = false;
};
