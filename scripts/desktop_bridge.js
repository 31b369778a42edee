// Desktop bridge. Marks the page as running in the desktop shell and answers the panel's speech
// messages (velka.tts.*) through the shell's speech commands. The panel posts these messages to
// its parent frame; in a top-level window that is the window itself, so the panel needs no change
// for the desktop. Every failure is swallowed: the bridge must never break the page.
(function () {
  'use strict';
  try {
    if (window.__VELKA_DESKTOP_BRIDGE_INSTALLED__) return;
    window.__VELKA_DESKTOP_BRIDGE_INSTALLED__ = true;
    window.__VELKA_DESKTOP__ = true;
  } catch (e) {
    return;
  }

  // Filled in at build time from the build setting VELKA_MAKER_DOMAIN.
  var MAKER_DOMAIN = '@VELKA_MAKER_DOMAIN@';
  var MAX_TEXT = 400;
  var DEFAULT_LANG = 'fa-IR';
  var DEFAULT_RATE = 1.0;
  var PREFIX = 'velka.tts.';

  // One probe per document, shared by every message.
  var probed = false;
  var available = false;

  // The command function of the window service. Missing or throwing, it yields nothing and
  // speech counts as unavailable, so the panel keeps its own web speech.
  function invoke(name, args) {
    try {
      var service = window.__VELKA__;
      var core = service && service.core;
      if (!core || typeof core.invoke !== 'function') return null;
      var answer = core.invoke(name, args);
      if (!answer || typeof answer.then !== 'function') return null;
      // An unhandled rejection would surface in the page's console as if the page had failed.
      answer.then(null, function () {});
      return answer;
    } catch (e) {
      return null;
    }
  }

  function probe() {
    if (probed) return Promise.resolve(available);
    probed = true;
    var asked = invoke('tts_available', {});
    if (!asked) {
      available = false;
      return Promise.resolve(false);
    }
    return asked.then(
      function (answer) {
        available = !!answer;
        return available;
      },
      function () {
        available = false;
        return false;
      });
  }

  function endsWith(text, tail) {
    return text.length >= tail.length && text.slice(text.length - tail.length) === tail;
  }

  function trusted(origin) {
    try {
      if (origin === window.location.origin) return true;
    } catch (e) {}
    var host;
    try {
      host = new URL(origin).hostname;
    } catch (e) {
      return false;
    }
    return host === MAKER_DOMAIN || endsWith(host, '.' + MAKER_DOMAIN) || host === 'localhost' ||
        host === '127.0.0.1';
  }

  // Cut in UTF-16 code units, as the panel counts them, then trimmed.
  function speakText(raw) {
    if (typeof raw !== 'string') return '';
    return raw.slice(0, MAX_TEXT).trim();
  }

  function onSpeak(data) {
    var text = speakText(data.text);
    if (!text) return;
    var lang = typeof data.lang === 'string' ? data.lang : DEFAULT_LANG;
    var rate = data.rate;
    if (typeof rate !== 'number' || !(rate > 0 && rate <= 2)) rate = DEFAULT_RATE;
    probe().then(function (ok) {
      if (ok) invoke('tts_speak', {text: text, lang: lang, rate: rate});
    });
  }

  function onPing(event) {
    var source = event.source;
    var origin = event.origin;
    probe().then(function (ok) {
      if (!ok) return;
      try {
        (source || window).postMessage({type: PREFIX + 'pong'}, origin === 'null' ? '*' : origin);
      } catch (e) {}
    });
  }

  function onMessage(event) {
    try {
      var data = event.data;
      if (!data || typeof data !== 'object') return;
      var type = data.type;
      if (typeof type !== 'string' || type.slice(0, PREFIX.length) !== PREFIX) return;
      if (!trusted(event.origin)) return;
      if (type === PREFIX + 'speak') {
        onSpeak(data);
      } else if (type === PREFIX + 'stop') {
        // Only a probe that already said yes may stop: a stop never starts a probe.
        if (available) invoke('tts_stop', {});
      } else if (type === PREFIX + 'ping') {
        onPing(event);
      }
    } catch (e) {}
  }

  try {
    window.addEventListener('message', onMessage);
  } catch (e) {}
})();
