#pragma once
// The step's sticker panel: lists the step's image and text stickers as cards, adds
// text stickers (the text-sticker builder) and image stickers (the image picker, the
// picture kept under the app's files), edits a text sticker, replaces a picture,
// copies and pastes stickers through the in-process clipboard, reorders and deletes
// them, and shows the selected sticker's settings. It edits the step's list in place;
// the selection belongs to the editor, which is asked to change it through onSelect.

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

#include "app/widgets/sticker_edit_panel/sticker_panel_inputs.h"

class QVBoxLayout;
class StickerSettingsArea;
struct StickerItem;

// What the panel opens; tests put fakes in place, reset() restores the real ones.
struct StickerPanelSeams {
    using TextBuilder = std::function<QCoro::Task<std::optional<StickerItem>>(QWidget* context, std::optional<StickerItem> editing)>;
    // The text-sticker builder on a sticker (none: a new one); its finished sticker or none.
    TextBuilder openTextBuilder;
    // "Pick Animation" with the current id; the chosen id or none.
    std::function<QCoro::Task<std::optional<QString>>(QWidget* context, QString currentId)> pickAnimation;

    static StickerPanelSeams& current();
    static void reset();
    // The real builder (a page of a higher layer) installs itself once, at start-up;
    // reset() puts it back in place of a test's fake.
    static void installTextBuilder(TextBuilder builder);
};

class StickerEditPanel : public QWidget {
    Q_OBJECT
public:
    explicit StickerEditPanel(StickerPanelInputs inputs, QWidget* parent = nullptr);

    // Brings the panel up to the step and selection: rebuilds when the list, a card or
    // the selection changed, else only refreshes the values the settings show.
    void sync();

    // ---- operations (each ends with a rebuild and, when it changed the list, onChanged) ----
    QCoro::Task<void> addText();
    QCoro::Task<void> editText(int index);
    QCoro::Task<void> addImage();
    QCoro::Task<void> replaceImage(int index);
    void copyStickers(const std::vector<StickerItem>& stickers);
    void pasteStickers();
    void deleteSticker(int index);
    void moveSticker(int index, int step);
    QCoro::Task<void> pickAnimation(bool in);
    const QString& openSection() const { return openSection_; }

    // A new image sticker for a kept picture, with the given id.
    static StickerItem newImageSticker(const QString& id, const QString& imagePath);
    // Card texts: the title ("Image", the file name, or the text cut to 30 characters
    // and "...") and the subtitle ("Image sticker", or the effects joined by " + ",
    // "Plain text" without any, then " · One-time" or " · Loop").
    static QString cardTitle(const StickerItem& sticker);
    static QString cardSubtitle(const StickerItem& sticker);
    // "1 sticker copied", "3 stickers pasted".
    static QString toastText(int count, const QString& verb);

private:
    std::vector<StickerItem>& stickers() const;
    std::optional<int> selected() const;
    void rebuild();
    QString structureKey() const;
    QWidget* header();
    QWidget* emptyState();
    QWidget* card(int index);
    void changed();
    void toast(int count, const QString& verb);
    QCoro::Task<std::optional<QString>> pickKeptImage();

    StickerPanelInputs inputs_;
    QString openSection_ = QStringLiteral("pos");
    QString shownKey_;
    QWidget* content_ = nullptr;
    StickerSettingsArea* settings_ = nullptr;
};
