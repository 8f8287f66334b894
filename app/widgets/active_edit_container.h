#pragma once
// The edit container of the selected input: the text panel alone for a text box; for
// any other box a header (kind icon, name, the speaker for a video box, close) above the
// media panel, or "Unknown input type".
//
// The media panel of a box survives the editor's rebuilds: a container built again for
// the same panel identity ("video_<i>" / "sticker_<i>") and the same box takes the live
// panel over, so an intake waiting on the crop screen goes on. A container for another
// identity disposes of the old panel (its pending work stops) and starts a fresh one.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

class TemplateInput;
class VideoEditPanel;

class ActiveEditContainer : public QWidget {
    Q_OBJECT
public:
    struct Callbacks {
        std::function<void()> onChanged;
        std::function<void()> onClose;
        std::function<void(double sec)> onSeek;
        std::function<bool(const QString& path)> pathInUse;
    };
    ActiveEditContainer(int index, TemplateInput& input, Callbacks callbacks, const QString& projectId,
                        std::optional<std::uint32_t> lockedFill, QWidget* parent = nullptr);

    // "text_<i>", "video_<i>" or "sticker_<i>" (empty for other kinds).
    QString panelIdentity() const { return identity_; }
    VideoEditPanel* mediaPanel() const;
    // The media panel now kept across rebuilds (null when none).
    static VideoEditPanel* keptPanel();

private:
    QWidget* buildHeader(TemplateInput& input, const Callbacks& callbacks);
    VideoEditPanel* takeOrMakePanel(TemplateInput& input, const Callbacks& callbacks, const QString& projectId,
                                    std::optional<std::uint32_t> lockedFill);

    QString identity_;
    QPointer<VideoEditPanel> media_;
};
