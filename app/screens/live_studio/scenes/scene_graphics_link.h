#pragma once
// Ties the graphics switches of the scene panels to the studio's channel graphics: the
// master switch of the logo, the overlay, the two tickers and the clock, whether each can
// be shown, and setting a master (kept in the graphics' settings and sent to the engine).
// Hooks a caller brought stay; the advertisements belong to the ads desk's hooks.

class LiveStudio;
class QString;

class SceneGraphicsLink {
public:
    static void install(LiveStudio& screen);
    static bool masterOn(const LiveStudio& screen, const QString& key);
    static bool ready(const LiveStudio& screen, const QString& key);
    static void setMaster(LiveStudio& screen, const QString& key, bool on);
};
