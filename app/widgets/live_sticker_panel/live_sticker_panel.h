#pragma once
// The sticker panel of one live scene: its stickers as rows (select, delete), adding a
// picture sticker, the selected sticker's settings (place and size, display timing,
// animations) and "Preview animation", which plays the scene's sticker animations again.
// It edits the scene's list in place through `stickers`, which finds the list anew on
// every use (none once the scene is gone), and reports every change with `onChanged`.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
struct StickerItem;

class LiveStickerPanel : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        std::function<std::vector<StickerItem>*()> stickers;
        int canvasW = 1280;
        int canvasH = 720;
        std::function<void()> onChanged;
        std::optional<int> selected;
        std::function<void(std::optional<int>)> onSelect;
        std::function<void()> onPreview;
    };
    // The longest stay, delay and cycle a live sticker offers, in seconds.
    static constexpr double kTimingSec = 60.0;

    explicit LiveStickerPanel(Inputs inputs, QWidget* parent = nullptr);

    // ---- Seams ----
    // The picture picker: a kept copy's path, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString currentId)> pickAnimation;

    // A sticker's name in lists: a picture's file name without folder and extension,
    // else its text trimmed; "Sticker <place>" (counted from 1) when that is empty.
    static QString nameOf(const StickerItem& sticker, int index);

    std::optional<int> selected() const;
    void select(std::optional<int> index);
    void removeAt(int index);
    QCoro::Task<void> addImage();
    void rebuild();

private:
    std::vector<StickerItem>* list() const;
    QWidget* row(int index, const StickerItem& sticker, QWidget* parent);
    void changed();
    QCoro::Task<void> choseAnimation(bool in);

    Inputs inputs_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    QString openSection_;
};
