#include "platform/webview/page_scripts.h"

#include <cstdint>

#include "platform/webview/webview.h"

namespace velka::platform {

const std::string& global_api_script() {
  // Runs before any page script, so the built-ins it keeps are the engine's own; a page that
  // patches them later can only break its own calls.
  static const std::string kScript = R"JS((function () {
  "use strict";
  if (Object.prototype.hasOwnProperty.call(window, "__VELKA__")) return;
  var doc = document;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var addListener = EventTarget.prototype.addEventListener;
  var CustomEventCtor = CustomEvent;
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var PromiseCtor = Promise;
  var then = Promise.prototype.then;
  var ArrayBufferCtor = ArrayBuffer;
  var isView = ArrayBuffer.isView;
  var Uint8ArrayCtor = Uint8Array;
  var fromCharCode = String.fromCharCode;
  var MapCtor = Map;
  var mapGet = Map.prototype.get;
  var mapSet = Map.prototype.set;
  var mapDelete = Map.prototype.delete;
  var mapForEach = Map.prototype.forEach;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var charAt = String.prototype.charAt;
  var defineProperty = Object.defineProperty;
  var freeze = Object.freeze;
  var getPrototypeOf = Object.getPrototypeOf;
  var getOwnPropertyDescriptor = Object.getOwnPropertyDescriptor;
  var keysOf = Object.keys;
  var objectPrototype = Object.prototype;
  var hasOwn = Object.prototype.hasOwnProperty;
  var isWellFormed = String.prototype.isWellFormed;
  var setTimeoutFn = setTimeout;

  var calls = new MapCtor();
  var nextCall = 1;

  function bytesText(value) {
    var bytes = value instanceof ArrayBufferCtor
      ? new Uint8ArrayCtor(value)
      : new Uint8ArrayCtor(value.buffer, value.byteOffset, value.byteLength);
    var text = "";
    for (var i = 0; i < bytes.length; i += 8192) {
      text += fromCharCode.apply(null, bytes.subarray(i, i + 8192));
    }
    return text;
  }

  // Large well-formed strings among the top-level values of a plain argument object travel
  // beside the JSON text as they are: writing them into it would copy and scan them once more
  // here and once more on the native side (an updater chunk is 1 MiB).
  var LARGE = 65536;
  var MAX_KEYS = 64;
  function largeKeys(args) {
    if (!isWellFormed || args === null || typeof args !== "object" ||
        getPrototypeOf(args) !== objectPrototype || hasOwn.call(args, "toJSON")) {
      return null;
    }
    var keys = keysOf(args);
    if (keys.length > MAX_KEYS) return null;
    var found = null;
    for (var i = 0; i < keys.length; i++) {
      var d = getOwnPropertyDescriptor(args, keys[i]);
      if (d && typeof d.value === "string" && d.value.length >= LARGE && isWellFormed.call(d.value)) {
        if (found === null) found = [];
        found.push(keys[i]);
      }
    }
    return found;
  }

  function invoke(cmd, args) {
    return new PromiseCtor(function (resolve, reject) {
      var id = nextCall++;
      var body;
      var parts = null;
      try {
        if (args instanceof ArrayBufferCtor || isView(args)) {
          body = stringify([id, String(cmd), 1, bytesText(args)]);
        } else {
          if (args === undefined) args = {};
          var large = largeKeys(args);
          if (large === null) {
            body = stringify([id, String(cmd), 0, args]);
          } else {
            var rest = {};
            var keys = keysOf(args);
            parts = [];
            for (var i = 0, j = 0; i < keys.length; i++) {
              var value = args[keys[i]];
              if (j < large.length && keys[i] === large[j]) {
                parts.push(value);
                j++;
              } else {
                defineProperty(rest, keys[i],
                    { value: value, enumerable: true, writable: true, configurable: true });
              }
            }
            body = stringify([id, String(cmd), 2, large, rest]);
          }
        }
      } catch (e) {
        reject(String(e && e.message ? e.message : e));
        return;
      }
      mapSet.call(calls, id, [resolve, reject]);
      if (parts !== null) {
        for (var p = 0; p < parts.length; p++) {
          dispatch.call(doc, new CustomEventCtor("__velka_part__", { detail: parts[p] }));
        }
      }
      dispatch.call(doc, new CustomEventCtor("__velka_call__", { detail: body }));
    });
  }

  addListener.call(doc, "__velka_reply__", function (e) {
    var r = e.detail;
    if (typeof r !== "string") return;
    var space = indexOf.call(r, " ");
    if (space < 1) return;
    var id = +slice.call(r, 0, space);
    var entry = mapGet.call(calls, id);
    if (!entry) return;
    mapDelete.call(calls, id);
    var body = slice.call(r, space + 3);
    if (charAt.call(r, space + 1) === "1") {
      var value;
      try {
        value = parse(body);
      } catch (err) {
        entry[1]("unreadable answer");
        return;
      }
      entry[0](value);
    } else {
      entry[1](body);
    }
  }, true);

  var handlers = new MapCtor();
  var nextHandler = 1;

  function unlisten(event, id) {
    mapDelete.call(handlers, id);
    return invoke("plugin:event|unlisten", { event: String(event), handler: id });
  }

  function listen(event, callback) {
    var name = String(event);
    var id = nextHandler++;
    var handler = { event: name, callback: callback, active: false };
    mapSet.call(handlers, id, handler);
    return then.call(invoke("plugin:event|listen", { event: name, handler: id }), function () {
      handler.active = true;
      return function () { return unlisten(name, id); };
    }, function (failure) {
      mapDelete.call(handlers, id);
      throw failure;
    });
  }

  function once(event, callback) {
    var done = false;
    var unlistenPromise = listen(event, function (e) {
      if (done) return;
      done = true;
      then.call(unlistenPromise, function (stop) { stop(); });
      callback(e);
    });
    return unlistenPromise;
  }

  function deliver(event, payload) {
    mapForEach.call(handlers, function (handler, id) {
      if (!handler.active || handler.event !== event) return;
      try {
        handler.callback({ event: event, id: id, payload: payload });
      } catch (e) {
        setTimeoutFn(function () { throw e; }, 0);
      }
    });
  }

  var api = freeze({
    core: freeze({ invoke: invoke }),
    event: freeze({ listen: listen, once: once, unlisten: unlisten })
  });
  defineProperty(window, "__VELKA__", { value: api, writable: false, configurable: false });
  defineProperty(window, "__VELKA_IPC__", {
    value: freeze({ emit: deliver }), writable: false, configurable: false
  });
})();
)JS";
  return kScript;
}

namespace webview_detail {

std::string channel_script(std::string_view key) {
  // Views opened by pages (window.open) can run their opener's scripts: WebKitGTK 2.50 does so
  // even when the popup has a content manager of its own, so this script may run in them too. What
  // tells the service's own views apart is the view token the service hands each of its views when
  // a document commits; calls made before it arrives wait for it, and in a popup, which never gets
  // one, they wait for ever.
  //
  // A call goes out as one text: key, view token, "1" for the top frame, the document's origin,
  // a line feed and the page's JSON; with large strings beside it, as an array of that text and
  // the strings. Its answer comes back as one text, the call's number, "1" and the JSON value or
  // "0" and the failure, as the message of the reply's rejection (or, when it holds NUL, as the
  // reply's value); the page's promise is settled from that text alone.
  std::string script = R"JS((function () {
  "use strict";
  var KEY = ")JS";
  script += key;
  script += R"JS(";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var channel = handlers && handlers.)JS";
  script += kChannelHandler;
  script += R"JS(;
  if (!channel) return;
  var doc = document;
  var view = null;
  var waiting = [];
  var parts = [];
  function send(m, p) {
    var head = KEY + view + (window.top === window ? "1" : "0") + self.origin + "\n" + m;
    var answer;
    try {
      answer = channel.postMessage(p.length ? [head].concat(p) : head);
    } catch (err) {
      return;
    }
    answer.then(deliver, function (e) {
      if (e instanceof Error) deliver(e.message);
    });
  }
  function deliver(r) {
    if (typeof r === "string") doc.dispatchEvent(new CustomEvent("__velka_reply__", { detail: r }));
  }
  self.)JS";
  script += kChannelViewFunction;
  script += R"JS( = function (token) {
    view = String(token);
    var queued = waiting;
    waiting = [];
    for (var i = 0; i < queued.length; i++) send(queued[i][0], queued[i][1]);
  };
  doc.addEventListener("__velka_part__", function (e) {
    if (typeof e.detail === "string") parts.push(e.detail);
  }, true);
  doc.addEventListener("__velka_call__", function (e) {
    var m = e.detail;
    var p = parts;
    parts = [];
    if (typeof m !== "string") return;
    if (view === null) {
      waiting.push([m, p]);
    } else {
      send(m, p);
    }
  }, true);
})();
)JS";
  return script;
}

std::string view_token_script(std::string_view token) {
  std::string script = kChannelViewFunction;
  script += "(\"";
  script += token;
  script += "\");";
  return script;
}

std::string emit_script(std::string_view event_json, std::string_view payload_json) {
  std::string script = "(function(i){if(i)i.emit(";
  script.reserve(script.size() + event_json.size() + payload_json.size() + 40);
  script += event_json;
  script += ',';
  script += payload_json;
  script += ");})(window.__VELKA_IPC__);";
  return script;
}

std::string reply_text(uint64_t id, bool ok, std::string_view body) {
  std::string text = std::to_string(id);
  text += ok ? " 1 " : " 0 ";
  text += body;
  return text;
}

}  // namespace webview_detail
}  // namespace velka::platform
