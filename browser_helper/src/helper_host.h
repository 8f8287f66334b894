#pragma once

#include <QObject>
#include <map>
#include <memory>

#include "engine/encodable_value.h"

class HelperSocket;
class PageHost;
class QWebEngineProfile;

// The helper's whole job: pages by id, driven by the native library's messages.
class HelperHost : public QObject {
    Q_OBJECT
public:
    HelperHost(int socketFd, QObject* parent = nullptr);
    ~HelperHost() override;

    // Says hello (protocol version and the toolkit version the pages run on).
    void start();

private:
    void handle(const engine::EncodableMap& message);
    void open(const engine::EncodableMap& message);
    PageHost* pageFor(const engine::EncodableMap& message);

    HelperSocket* socket_;
    QWebEngineProfile* profile_;
    std::map<int64_t, std::unique_ptr<PageHost>> pages_;
};
