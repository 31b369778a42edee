// Scope guard. The platform's sign-in and hand-off routes end on the launcher entry page of the
// platform host; in a desktop window that belongs to one panel, the guard brings the main frame
// back to that panel (window.__VQ_PANEL_URL, set by the init-script prefix) instead. Bounces are
// counted so that a launcher that insists is left alone. Every failure is swallowed.
(function () {
  'use strict';
  try {
    if (window.__VQ_SCOPE_GUARD__) return;
    window.__VQ_SCOPE_GUARD__ = true;
  } catch (e) {
    return;
  }

  // Query parameters that mark a sign-in or hand-off route: such a page is left alone.
  var KEEP_PARAMS = ['auth', 'next', 'redirect', 'share', 'velka_sso', 'signin', 'login', 'ticket'];
  var LAUNCHER_PATHS = ['', '/', '/index.html', '/index.htm', '/home'];
  // That panel is a browser and may open anything.
  var EXEMPT_PANEL = '/app/browser';
  var BOUNCE_KEY = 'velka.scope.bounce';
  var BOUNCE_WINDOW_MS = 15000;
  var MAX_BOUNCES = 3;
  var MAX_FALLBACK_BOUNCES = 2;

  function isLauncherPath(path) {
    return LAUNCHER_PATHS.indexOf(path) >= 0;
  }

  function parse(address) {
    try {
      return new URL(address);
    } catch (e) {
      return null;
    }
  }

  // Opaque origins are never the same origin, not even as each other.
  function sameOrigin(a, b) {
    return a.origin !== 'null' && a.origin === b.origin;
  }

  // Where the window should go back to, or '' to leave it alone. Pure, so page code may ask too.
  function scopeTarget(start, here, referrer) {
    try {
      var s = parse(start);
      var h = parse(here);
      if (!s || !h) return '';
      if (!sameOrigin(s, h)) return '';
      var own = /^\/app\/([^\/]+)/.exec(s.pathname);
      if (!own) return '';
      var panel = '/app/' + own[1];
      if (panel === EXEMPT_PANEL) return '';
      if (h.pathname === panel || h.pathname.indexOf(panel + '/') === 0) return '';
      for (var i = 0; i < KEEP_PARAMS.length; i++) {
        if (h.searchParams.has(KEEP_PARAMS[i])) return '';
      }
      if (isLauncherPath(h.pathname)) return s.href;
      // A page reached from the launcher entry page is the launcher's hand, whichever panel it
      // names.
      if (referrer) {
        var r = parse(referrer);
        if (r && sameOrigin(r, s) && isLauncherPath(r.pathname)) return s.href;
      }
      return '';
    } catch (e) {
      return '';
    }
  }

  try {
    window.__vqScopeTarget = scopeTarget;
  } catch (e) {}

  function bounceWithStorage(target) {
    var store = window.sessionStorage;
    var now = Date.now();
    var count = 0;
    var raw = store.getItem(BOUNCE_KEY);
    if (raw) {
      var last = JSON.parse(raw);
      if (last && typeof last.t === 'number' && now - last.t < BOUNCE_WINDOW_MS &&
          typeof last.n === 'number') {
        count = last.n | 0;
      }
    }
    if (count >= MAX_BOUNCES) return;
    store.setItem(BOUNCE_KEY, JSON.stringify({n: count + 1, t: now}));
    window.location.replace(target);
  }

  // Without usable storage the count travels in the address itself.
  function bounceWithQuery(target) {
    try {
      var seen = /[?&]vqb=(\d+)/.exec(window.location.href);
      var count = seen ? parseInt(seen[1], 10) : 0;
      if (count >= MAX_FALLBACK_BOUNCES) return;
      var next = new URL(target);
      next.searchParams.set('vqb', String(count + 1));
      window.location.replace(next.href);
    } catch (e) {}
  }

  try {
    if (window.top !== window.self) return;
    var start = window.__VQ_PANEL_URL;
    if (typeof start !== 'string' || !start) return;
    var target = scopeTarget(start, window.location.href, document.referrer || '');
    if (!target) return;
    try {
      bounceWithStorage(target);
    } catch (e) {
      bounceWithQuery(target);
    }
  } catch (e) {}
})();
