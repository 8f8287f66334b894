#include "app/services/lan_tunnel.h"

LanTunnel::LanTunnel(int localPort, std::function<void()> changedFn)
    : _localPort(localPort)
    , _changed(std::move(changedFn))
{
}

void LanTunnel::changed()
{
    if (_changed)
        _changed();
}

void LanTunnel::stop()
{
    _started = false;
    _ready = false;
    _admitted.clear();
    changed();
}

void LanTunnel::newCode()
{
    _admitted.clear();
    _onlineUrl.clear();
    _ready = false;
    changed();
}

void LanTunnel::setReady(bool ready, const QString& onlineUrl)
{
    _ready = ready;
    _onlineUrl = onlineUrl;
    changed();
}

bool LanTunnel::admit(const QString& peer)
{
    if (_admitted.contains(peer))
        return true;
    if (_admitted.size() >= kMaxPhones)
        return false;
    _admitted.append(peer);
    changed();
    return true;
}

void LanTunnel::drop(const QString& peer)
{
    if (_admitted.removeAll(peer) > 0)
        changed();
}
