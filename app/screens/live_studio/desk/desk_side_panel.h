#pragma once
// The desk's side panel: the tabs "Properties", "Presets", "Audio", "Guests" and
// "Media" in a 44 px row, over the chosen tab's panel. The Properties tab shows the
// panel of the open inspector kind (with the arrange strip above the layout properties
// while those are shown). The body is rebuilt only when what it shows changes.

#include <QString>
#include <QWidget>

class DeskTabStrip;
class LiveStudioDesk;
class QVBoxLayout;

class DeskSidePanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTabRowHeight = 44;

    explicit DeskSidePanel(LiveStudioDesk& desk, QWidget* parent = nullptr);

    void refresh();
    DeskTabStrip* tabs() const { return tabs_; }
    // What the body shows now: "<tab>|<slot names>".
    QString bodyKey() const { return bodyKey_; }

private:
    QWidget* buildProps(QWidget* parent);
    // A tab that shows one of the desk's kept panels, in a scroll area.
    QWidget* buildSlotTab(const QString& tab);

    LiveStudioDesk& desk_;
    DeskTabStrip* tabs_ = nullptr;
    QVBoxLayout* bodyHost_ = nullptr;
    QWidget* body_ = nullptr;
    QString bodyKey_;
};
