#pragma once
// One row of the shot bar: a caption ("ON AIR", "PREVIEW") and a scrolling line of
// chips, one per saved view and motion of a studio box. The first nine views carry their
// number. The chip tapped last is lit; that shows what was tapped here, not what the
// engine shows.

#include "app/screens/live_studio/sources/studio3d_sources.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <map>
#include <vector>

class QAbstractButton;
class QPropertyAnimation;
class QScrollArea;
struct ZqColors;

class StudioShotRow : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 34;

    StudioShotRow(const ZqColors& colors, const QString& label, quint32 labelColor, std::vector<StudioShotItem> items,
                  std::function<void(const QString& id, bool isMotion)> onPick, QWidget* parent = nullptr);

    // The text a chip shows: "3 · Wide" for the third item when it is a view, else the name.
    static QString chipText(const StudioShotItem& item, int position);

    QAbstractButton* chip(const QString& id) const;
    QString selected() const { return selected_; }
    void tap(const QString& id);
    void scrollOn();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void scrollTo(int value);

    const ZqColors& colors_;
    std::vector<StudioShotItem> items_;
    std::function<void(const QString&, bool)> onPick_;
    std::map<QString, QAbstractButton*> keys_;
    QString selected_;
    QScrollArea* scroll_ = nullptr;
    QPointer<QPropertyAnimation> animation_;
};
