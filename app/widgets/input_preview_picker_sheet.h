#pragma once

#include <qcoro/qcorofwd.h>

#include <QString>

#include <functional>
#include <memory>

#include <nlohmann/json_fwd.hpp>

#include "app/widgets/bottom_sheet.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QStackedWidget;
class QWidget;

// "Preview Images": the server's shared library of input preview pictures as a grid of
// tiles with size badges. A tap picks a picture (the sheet closes, then the pick
// callback gets its server path); "Upload New" sends a picture from the computer and
// picks it; a long press asks before deleting a picture on the server.
class InputPreviewPickerSheet : public BottomSheet {
    Q_OBJECT
public:
    // Pictures larger than this or that do not decode are not sent.
    static constexpr qint64 kMaxUploadBytes = 10 * 1024 * 1024;

    InputPreviewPickerSheet(QWidget* context, std::function<void(const QString&)> onPick);
    ~InputPreviewPickerSheet() override;

    // Shows the sheet over `context`; `onPick` runs after it closed with a pick.
    static InputPreviewPickerSheet* open(QWidget* context, std::function<void(const QString&)> onPick);

    // "0 B", "1.5 KB", "5.5 MB".
    static QString formatSize(qint64 bytes);

    bool loading() const { return loading_; }
    bool uploading() const { return uploading_; }
    int assetCount() const;
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* uploadFirstButton() const { return uploadFirst_; }
    // The tile of asset `index` (list order), or null.
    QWidget* tile(int index) const;

    QCoro::Task<void> loadAssets();
    QCoro::Task<void> uploadNew();
    // Asks, then deletes asset `index` on the server (a long press on its tile).
    QCoro::Task<void> deleteAsset(int index);
    void pickAsset(int index);

private:
    void showSnack(const QString& text);
    void rebuild();
    void sizeTiles();

    std::function<void(const QString&)> onPick_;
    std::unique_ptr<nlohmann::ordered_json> assets_;
    bool loading_ = true;
    bool uploading_ = false;
    bool picking_ = false;
    QString picked_;
    QPushButton* upload_ = nullptr;
    QWidget* ring_ = nullptr;
    QStackedWidget* body_ = nullptr;
    QPushButton* uploadFirst_ = nullptr;
    QWidget* gridHost_ = nullptr;
    QGridLayout* grid_ = nullptr;
    std::vector<QWidget*> tiles_;
};
