#pragma once
// "My frames": the frames the operator made (the project store's live-frame projects)
// and the blank frames of the canvas's orientation. It opens in its loading state and
// reads both when first shown, without holding the page up; until that read has ended
// it never shows the empty page. A read that fails ends the loading too, with a message.

#include <qcoro/qcorofwd.h>

#include <QList>
#include <QWidget>

#include <functional>
#include <vector>

#include "app/models/project_model.h"
#include "app/models/project_type_config.h"
#include "app/services/live/blank_frame.h"

class LoadStates;

class LiveFramesListScreen : public QWidget {
    Q_OBJECT
public:
    struct Listing {
        std::vector<ProjectModel> frames;
        QList<BlankFrame> blanks;
    };
    // Reads the store; throws what the store throws (a seam for tests).
    using Loader = std::function<QCoro::Task<Listing>(bool portrait)>;

    explicit LiveFramesListScreen(ProjectTypeConfig projectType, QWidget* parent = nullptr);

    bool loading() const { return loading_; }
    bool loadFailed() const { return loadFailed_; }
    const std::vector<ProjectModel>& frames() const { return frames_; }
    const QList<BlankFrame>& blankFrames() const { return blanks_; }
    bool portrait() const { return projectType_.height > projectType_.width; }
    // Which of "loading", "empty", "error" and "list" is shown.
    QString shownState() const;

    QCoro::Task<void> _reload();

    static void setLoaderForTesting(Loader loader);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showListing();

    ProjectTypeConfig projectType_;
    bool loading_ = true;
    bool loadFailed_ = false;
    bool started_ = false;
    std::vector<ProjectModel> frames_;
    QList<BlankFrame> blanks_;
    LoadStates* faces_ = nullptr;
};
