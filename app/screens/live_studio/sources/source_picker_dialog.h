#pragma once
// The "Add source" dialog's window: its title and close button, the sections with
// their headers, counts and wrapping rows of tiles in a body that always shows its
// scrollbar, and the "More" pill over the bottom while the body can scroll further.
// It only shows tiles and reports taps and right clicks; the picker runs them.

#include "app/screens/live_studio/sources/source_picker.h"

#include <QDialog>

#include <functional>
#include <vector>

class QScrollArea;
class QVariantAnimation;
class SourcePickerTile;

class SourcePickerDialog : public QDialog {
public:
    static constexpr int kMaxW = 500;
    static constexpr int kGap = 6;

    SourcePickerDialog(std::vector<PickerSection> sections, QWidget* parent);

    // Sized to the window (at most 500 wide, 90 % of its width, 85 % of its height),
    // centred over it and shown modal.
    void showCentred();
    const std::vector<PickerSection>& sections() const { return sections_; }
    // The tile with that label, or null.
    SourcePickerTile* tile(const QString& label) const;
    bool moreShown() const;
    // The pill's tap: 200 further down (at most to the end) with an ease-out.
    void scrollMore();
    QScrollArea* body() const { return body_; }

    std::function<void(const PickerTile&)> onChoose;
    std::function<void(const QString& key, const QPoint& global)> onPin;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildSections(int width);
    void placeMore();
    void updateMore();

    std::vector<PickerSection> sections_;
    std::vector<SourcePickerTile*> tiles_;
    QScrollArea* body_ = nullptr;
    QWidget* more_ = nullptr;
    QVariantAnimation* scroller_ = nullptr;
};
