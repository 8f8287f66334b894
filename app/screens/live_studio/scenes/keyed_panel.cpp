#include "app/screens/live_studio/scenes/keyed_panel.h"

#include "app/screens/live_studio/base/live_studio.h"

#include <QAbstractSlider>
#include <QVBoxLayout>

#include <algorithm>

KeyedPanel::KeyedPanel(LiveStudio& screen, QWidget* parent) : QWidget(parent), screen_(screen)
{
    outer_ = new QVBoxLayout(this);
    outer_->setContentsMargins(0, 0, 0, 0);
    outer_->setSpacing(0);
    connect(&screen, &LiveStudio::studioChanged, this, &KeyedPanel::refresh);
}

void KeyedPanel::refresh()
{
    beforeRefresh();
    // A held slider keeps its panel: the drag goes on with the slider it started on, and
    // the release (which writes the model again) builds the panel anew.
    if (built_ && content_) {
        const QList<QAbstractSlider*> sliders = content_->findChildren<QAbstractSlider*>();
        if (std::any_of(sliders.begin(), sliders.end(), [](const QAbstractSlider* s) { return s->isSliderDown(); }))
            return;
    }
    const QString k = key();
    if (built_ && k == key_)
        return;
    built_ = true;
    key_ = k;
    if (content_) {
        content_->hide();
        content_->setParent(nullptr);
        content_->deleteLater();
    }
    content_ = new QWidget(this);
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    build(content_, column);
    outer_->addWidget(content_);
}
