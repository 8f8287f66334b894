#pragma once
// The sticker panel of one live scene: "Add Text" (the text-sticker builder) and "Add
// Image", "Copy all" and paste through the live sticker clipboard, one row per sticker
// (move, preview, edit or replace, settings, copy, delete) and the selected sticker's
// settings (place and size, display timing on a fixed minute, animations). It edits
// the scene's list in place through `stickers`, which finds the list anew on every use
// (none once the scene is gone), and reports every change with `onChanged`. The
// selection is the studio's: the panel asks for a change through `onSelect`.

#include <qcoro/qcorofwd.h>

#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

class QVBoxLayout;
class StickerSettingsArea;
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
        std::function<void(int index)> onPreview;
    };
    using TextBuilder = std::function<QCoro::Task<std::optional<StickerItem>>(QWidget* context, std::optional<StickerItem> editing)>;
    // The builder page lives in a higher layer and installs itself at start-up.
    static void installTextBuilder(TextBuilder builder);
    static constexpr int kToastMs = 1400;

    explicit LiveStickerPanel(Inputs inputs, QWidget* parent = nullptr);

    // ---- Seams (tests answer them) ----
    // The picture picker: a kept copy's path, none when dismissed.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context)> pickImage;
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString currentId)> pickAnimation;
    TextBuilder openTextBuilder;
    std::function<void(const QString& message)> toast;

    // A sticker's name in lists: a picture's file name without folder and extension,
    // else its text trimmed; "Sticker <place>" (counted from 1) when that is empty.
    static QString nameOf(const StickerItem& sticker, int index);
    // "Paste" for at most one held sticker, else "Paste (<N>)".
    static QString pasteLabel(int held);

    std::optional<int> selected() const;
    // The studio's new selection: the rows and settings follow, the open section stays.
    void setSelected(std::optional<int> index);
    const QString& openSection() const { return openSection_; }
    StickerSettingsArea* settingsArea() const { return settings_; }

    // ---- Operations ----
    QCoro::Task<void> addText();
    QCoro::Task<void> addImage();
    QCoro::Task<void> editText(int index);
    QCoro::Task<void> replaceImage(int index);
    void moveSticker(int index, int step);
    void removeAt(int index);
    void copySticker(int index);
    void copyAll();
    void paste();
    void rebuild();

private:
    std::vector<StickerItem>* list() const;
    void select(std::optional<int> index);
    void changed();
    QWidget* addStrip(QWidget* parent);
    QWidget* clipboardRow(QWidget* parent);
    QWidget* emptyState(QWidget* parent);
    QWidget* row(int index, QWidget* parent);
    StickerSettingsArea* settings(int index, QWidget* parent);
    QCoro::Task<void> choseAnimation(bool in);

    Inputs inputs_;
    QVBoxLayout* column_ = nullptr;
    QWidget* body_ = nullptr;
    StickerSettingsArea* settings_ = nullptr;
    QString openSection_ = QStringLiteral("pos");
};
