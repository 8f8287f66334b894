/*
 * Connects a page's cefQuery calls to Qt signals and brings the answers back, using two injected
 * scripts and a web channel. A call travels from its frame to the router script in the top frame,
 * which assigns a fresh id, remembers the asking frame and calls query() over the channel. An
 * emitted reply() goes the reverse way: the script looks the id up, restores the page's own number
 * and delivers it to the remembered frame. Calls made before the channel connects wait in a queue.
 */
#include "query_router.h"

#include <QFile>
#include <QWebChannel>
#include <QWebEnginePage>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>

namespace {

// In every frame's main world: the page functions. The top frame hands its queries to
// its isolated script by DOM events; a subframe posts them to the top window.
const char* const kPageFunctions = R"JS(
(function () {
  if (window.cefQuery) return;
  var nextId = 1, pending = {};
  var isTop = window.top === window;
  function send(msg) {
    if (isTop) document.dispatchEvent(new CustomEvent('__twk_query', {detail: JSON.stringify(msg)}));
    else window.top.postMessage({__twk: 'query', body: JSON.stringify(msg)}, '*');
  }
  function onReply(r) {
    var p = pending[r.id];
    if (!p) return;
    if (r.ok) {
      if (!p.persistent) delete pending[r.id];
      if (p.onSuccess) p.onSuccess(r.payload);
    } else {
      delete pending[r.id];
      if (p.onFailure) p.onFailure(r.code, r.payload);
    }
  }
  if (isTop) {
    document.addEventListener('__twk_reply', function (e) { onReply(JSON.parse(e.detail)); });
  } else {
    window.addEventListener('message', function (e) {
      if (e.source === window.top && e.data && e.data.__twk === 'reply') onReply(JSON.parse(e.data.body));
    });
  }
  window.cefQuery = function (o) {
    o = o || {};
    var id = nextId++;
    pending[id] = {onSuccess: o.onSuccess, onFailure: o.onFailure, persistent: !!o.persistent};
    send({op: 'query', id: id, request: String(o.request === undefined ? '' : o.request),
          persistent: !!o.persistent, href: location.href});
    return id;
  };
  window.cefQueryCancel = function (id) {
    if (!pending[id]) return;
    delete pending[id];
    send({op: 'cancel', id: id});
  };
})();
)JS";

// In the top frame's isolated world, where page scripts cannot reach the channel: it
// reads the sender's URL itself (top frame) or checks it against the browser-supplied
// origin (subframes), and routes replies back to the frame that asked.
const char* const kRouterSide = R"JS(
(function () {
  var queue = [], router = null, nextId = 1, routes = {};
  function sameOrigin(url, origin) {
    try { return new URL(url).origin === origin; } catch (e) { return false; }
  }
  function deliver(id, reply) {
    var t = routes[id];
    if (!t) return;
    if (!reply.ok || !t.persistent) delete routes[id];
    reply.id = t.localId;
    if (t.win === null) {
      document.dispatchEvent(new CustomEvent('__twk_reply', {detail: JSON.stringify(reply)}));
    } else {
      try { t.win.postMessage({__twk: 'reply', body: JSON.stringify(reply)}, t.origin); } catch (e) {}
    }
  }
  function handle(msg, win, frameUrl, origin) {
    if (msg.op === 'query') {
      var id = nextId++;
      routes[id] = {win: win, localId: msg.id, origin: origin, persistent: !!msg.persistent};
      router.query(id, frameUrl, String(msg.request), !!msg.persistent);
    } else if (msg.op === 'cancel') {
      for (var k in routes) {
        if (routes[k].win === win && routes[k].localId === msg.id) {
          delete routes[k];
          router.cancel(Number(k));
        }
      }
    }
  }
  function accept(msg, win, frameUrl, origin) {
    if (router) handle(msg, win, frameUrl, origin); else queue.push([msg, win, frameUrl, origin]);
  }
  document.addEventListener('__twk_query', function (e) {
    try { accept(JSON.parse(e.detail), null, location.href, null); } catch (x) {}
  });
  window.addEventListener('message', function (e) {
    if (e.source === window || !e.data || e.data.__twk !== 'query') return;
    try {
      var msg = JSON.parse(e.data.body);
      var claimed = String(msg.href || '');
      var url = sameOrigin(claimed, e.origin) ? claimed : e.origin;
      accept(msg, e.source, url, e.origin === 'null' ? '*' : e.origin);
    } catch (x) {}
  });
  new QWebChannel(qt.webChannelTransport, function (channel) {
    router = channel.objects.router;
    router.reply.connect(function (id, ok, payload, code) {
      deliver(id, {ok: ok, payload: payload, code: code});
    });
    var waiting = queue; queue = [];
    waiting.forEach(function (q) { handle(q[0], q[1], q[2], q[3]); });
  });
})();
)JS";

// Reads the channel's JavaScript client from Qt's built-in resources; the text is empty when the
// resource cannot be opened.
QString webChannelLibrary()
{
    QFile file(QStringLiteral(":/qtwebchannel/qwebchannel.js"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

QWebEngineScript script(const char* name, const QString& source, quint32 world, bool subFrames)
{
    QWebEngineScript s;
    s.setName(QString::fromLatin1(name));
    s.setSourceCode(source);
    s.setWorldId(world);
    // Runs before the document's own scripts, so cefQuery is defined when page code first looks
    // for it.
    s.setInjectionPoint(QWebEngineScript::DocumentCreation);
    s.setRunsOnSubFrames(subFrames);
    return s;
}

} // namespace

// Call this before loading the document that needs queries. Ids count from 1 in each top document,
// so pages sharing one router would hand in equal ids.
void QueryRouter::install(QWebEnginePage& page)
{
    auto* channel = new QWebChannel(&page);
    // The name must match channel.objects.router in the router script; registration lets that
    // script call the public slots and connect to reply.
    channel->registerObject(QStringLiteral("router"), this);
    page.setWebChannel(channel, QWebEngineScript::ApplicationWorld);
    page.scripts().insert(script("twk-page-functions", QString::fromUtf8(kPageFunctions),
                                 QWebEngineScript::MainWorld, true));
    // The library text must come first, since the router code constructs a QWebChannel as it runs.
    // Subframes need no copy, because they post their queries to the top window.
    page.scripts().insert(script("twk-router", webChannelLibrary() + QString::fromUtf8(kRouterSide),
                                 QWebEngineScript::ApplicationWorld, false));
}

// JavaScript numbers arrive as double, which holds whole numbers exactly up to 2^53. The id is the
// router script's, not the page's: when two frames each send their own query 1, those can arrive
// here as 1 and 2.
void QueryRouter::query(double id, const QString& frameUrl, const QString& request, bool persistent)
{
    emit queryReceived(qint64(id), frameUrl, request, persistent);
}

// The script deletes its route before calling this, so a reply sent later for that id is dropped
// there.
void QueryRouter::cancel(double id)
{
    emit queryCancelled(qint64(id));
}
