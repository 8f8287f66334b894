#pragma once
// The cloud voice page: speech made from typed text by one cloud voice provider with the
// user's own key, closing with the path of the audio to use or with nothing. The voice
// service behind it is not part of this build yet: the page says so and closes with
// nothing.

#include "app/services/cloud_tts_provider.h"

#include <qcoro/qcorofwd.h>

#include <QString>
#include <QWidget>

#include <optional>

class CloudTtsScreen : public QWidget {
    Q_OBJECT
public:
    explicit CloudTtsScreen(CloudTtsProvider provider, QWidget* parent = nullptr);

    // Opens the page over `context`'s window; completes with the generated file's path.
    static QCoro::Task<std::optional<QString>> open(QWidget* context, CloudTtsProvider provider);
    static QString providerTitle(CloudTtsProvider provider);

signals:
    void finished();

protected:
    void keyPressEvent(QKeyEvent* event) override;
};
