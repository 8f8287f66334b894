/*
 * Shows a page over the window saying that cloud voices are not available, and waits until the
 * user leaves it. open() creates the page and suspends until finished, which both the Back button
 * and Escape emit, then disposes of it. The result is always none, so a caller treats it like a
 * cancelled choice.
 */
#include "app/widgets/audio_edit_panel/cloud_tts_screen.h"

#include <qcoro/qcorosignal.h>
#include <qcoro/qcorotask.h>

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString CloudTtsScreen::providerTitle(CloudTtsProvider provider)
{
    return provider == CloudTtsProvider::gemini ? QStringLiteral("Google AI Studio") : QStringLiteral("Groq");
}

CloudTtsScreen::CloudTtsScreen(CloudTtsProvider provider, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("cloudTtsScreen"));
    setAutoFillBackground(true);
    setFocusPolicy(Qt::StrongFocus);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 24, 24, 24);
    auto* title = new QLabel(QStringLiteral("Text to Speech — ") + providerTitle(provider), this);
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    col->addWidget(title);
    auto* text = new QLabel(QStringLiteral("Cloud voices are not available in this version."), this);
    text->setWordWrap(true);
    col->addWidget(text);
    auto* back = new QPushButton(QStringLiteral("Back"), this);
    back->setObjectName(QStringLiteral("cloudTtsBack"));
    connect(back, &QPushButton::clicked, this, [this] { emit finished(); });
    col->addWidget(back, 0, Qt::AlignLeft);
    col->addStretch(1);
}

QCoro::Task<std::optional<QString>> CloudTtsScreen::open(QWidget* context, CloudTtsProvider provider)
{
    // Without a context the page has no parent and opens as a window of its own.
    QWidget* window = context ? context->window() : nullptr;
    auto* page = new CloudTtsScreen(provider, window);
    if (window)
        page->setGeometry(window->rect());
    page->show();
    page->raise();
    // Escape reaches keyPressEvent only while the page has the focus.
    page->setFocus();
    co_await qCoro(page, &CloudTtsScreen::finished);
    // Deletion is deferred because the wait may resume from inside the page's own signal.
    page->deleteLater();
    co_return std::nullopt;
}

void CloudTtsScreen::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        emit finished();
        return;
    }
    QWidget::keyPressEvent(event);
}
