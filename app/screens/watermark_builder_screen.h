#pragma once
// "Make watermark": the designer of the clip editor's own watermark - a text, a picture
// or both, with a text style and colours. Every change re-renders the PNG (one render at
// a time; changes made meanwhile are rendered once more, with the latest values). "Done"
// keeps the picture in the watermark folder, remembers the design and answers a map.
// Renders superseded during one opening are deleted; the PNG handed back stays.

#include <qcoro/qcorofwd.h>

#include <QByteArray>
#include <QDialog>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

#include "app/models/json_read.h"
#include "app/services/watermark_render_service.h"

class QLabel;
class QVBoxLayout;

class WatermarkBuilderScreen : public QDialog {
    Q_OBJECT
public:
    using Opener = std::function<QCoro::Task<std::optional<Json>>(QWidget* parent, int maxWidth, int maxHeight,
                                                                 std::optional<Json> initial)>;
    // Renders one design into a path and answers its size (tests slow it down).
    using RenderFunction = std::function<QCoro::Task<QSize>(WatermarkRenderParams params, QString path)>;
    using ImagePicker = std::function<QCoro::Task<std::optional<QString>>(QWidget* parent)>;

    static QCoro::Task<std::optional<Json>> open(QWidget* parent, int maxWidth, int maxHeight, std::optional<Json> initial);
    static void setOpener(Opener opener);
    static void setImagePicker(ImagePicker picker);

    struct Design {
        int type = 2;           // 0 picture, 1 both, 2 text
        QString text;
        int textStyle = 0;      // 0 chip, 1 shadow, 2 outline
        std::uint32_t textColor = 0xFFFFFFFFu;
        std::uint32_t bgColor = 0x88000000u;
        double fontSize = 48;
        bool textMultiline = false;
        int photoLayout = 2;    // 2 picture left, 3 picture right
        double imageScale = 0.5;
        std::optional<QString> imagePath;
        std::optional<QByteArray> imageBytes;
        int imageWidth = 0, imageHeight = 0;
        std::optional<QString> pngPath;
        std::optional<QByteArray> pngBytes;
        int pngW = 0, pngH = 0;
    };

    WatermarkBuilderScreen(int maxWidth, int maxHeight, std::optional<Json> initial, QWidget* parent = nullptr);
    ~WatermarkBuilderScreen() override;

    const Design& design() const { return d_; }
    bool rendering() const { return rendering_; }
    int rendersStarted() const { return rendersStarted_; }
    const std::optional<Json>& result() const { return result_; }
    void setRenderFunction(RenderFunction fn) { render_ = std::move(fn); }
    // What the preview says without a PNG.
    QString hint() const;

    // ---- the controls' changes (each re-renders) ----
    void chooseType(int type);
    void chooseTextStyle(int style);
    void chooseLayout(int layout);
    void setTextColor(std::uint32_t argb);
    void setBgColor(std::uint32_t argb);
    void setFontSize(double size);
    void setImageScale(double scale);
    // The text sheet closed with this text.
    void applyText(const QString& text);

    QCoro::Task<void> render();
    QCoro::Task<void> pickImage();
    QCoro::Task<bool> loadImage(QString path);
    QCoro::Task<void> editText();
    QCoro::Task<void> done();
    // Starts from the stored last design (no design of its own given).
    QCoro::Task<void> loadLastUsed();

    // Closes with no result (the close button, Escape).
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Applies a change and renders; sliders keep their controls (a rebuild would end the drag).
    void set(const std::function<void(Design&)>& change, bool rebuild = true);
    void applyContentMap(const Json& map);
    WatermarkRenderParams params() const;
    void rebuildControls();
    void refreshPreview();
    void toast(const QString& text);
    void discardSuperseded(const std::optional<QString>& keep);

    int maxWidth_, maxHeight_;
    Design d_;
    bool rendering_ = false;
    bool renderPending_ = false;
    int rendersStarted_ = 0;
    QStringList madeHere_; // renders of this opening not yet handed back or discarded
    std::optional<Json> result_;
    RenderFunction render_;
    QLabel* preview_ = nullptr;
    QWidget* controls_ = nullptr;
    QVBoxLayout* controlsLayout_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
