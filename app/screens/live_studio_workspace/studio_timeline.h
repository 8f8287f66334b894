#pragma once
// The motion timeline under the views strip: making, choosing, renaming and deleting
// motions, play and stop, length and end mode, the tracks of the selected motion with
// their keys on a time ruler, and the panel of a selected key.

#include "app/config/zq_colors.h"

#include <qcoro/qcorotask.h>

#include <nlohmann/json.hpp>

#include <QString>

#include <functional>
#include <memory>
#include <optional>

class LiveStudioWorkspace;
class QHBoxLayout;
class QScrollArea;
class QVBoxLayout;
class QWidget;
class StudioTrackArea;

class StudioTimeline {
public:
    using Json = nlohmann::ordered_json;

    struct QuickAnswer {
        QString from, to;
        double seconds = 3.0;
    };
    // Test seams: the answers of the key menu ("s0", "s1", "s2", "del" or nothing) and
    // of the quick-motion dialog.
    using KeyMenuPrompt = std::function<QCoro::Task<std::optional<QString>>(bool camera)>;
    using QuickPrompt = std::function<QCoro::Task<std::optional<QuickAnswer>>()>;

    explicit StudioTimeline(LiveStudioWorkspace& ws);
    ~StudioTimeline();

    void install();

    void addKey(const QString& track);
    void deleteKey();
    void newMotion();
    QCoro::Task<void> quickMotion();
    QCoro::Task<void> keyMenu(QString track, int index);
    void chooseMotion(const QString& id);
    void deleteMotion();
    // A key dragged by `dx` pixels (Shift keeps fractions of 0.1 s).
    void dragKey(const QString& track, int index, double dx, bool fine);
    void zoom(double dy);

    double pxPerSec() const { return pxPerSec_; }
    // The tracks of the selected motion: id and label, in order.
    std::vector<std::pair<QString, QString>> tracks() const;
    const Json* shotById(const QString& id) const;

    void setKeyMenuPromptForTesting(KeyMenuPrompt p) { keyMenuPrompt_ = std::move(p); }
    void setQuickPromptForTesting(QuickPrompt p) { quickPrompt_ = std::move(p); }

private:
    void rebuild();
    QString shape() const;
    void keyProps(QVBoxLayout* rows);
    void buildTracks(const ZqColors& c);
    QWidget* labelRow(const QString& track, const QString& label);
    QString trackLabel(const QString& track) const;
    QCoro::Task<std::optional<QuickAnswer>> askQuick();
    QCoro::Task<std::optional<QString>> askKeyMenu(bool camera);

    LiveStudioWorkspace& ws_;
    double pxPerSec_ = 70.0;
    QWidget* header_ = nullptr;
    QWidget* body_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    StudioTrackArea* area_ = nullptr;
    StudioTrackArea* pinnedArea_ = nullptr;
    QString shape_;
    KeyMenuPrompt keyMenuPrompt_;
    QuickPrompt quickPrompt_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
