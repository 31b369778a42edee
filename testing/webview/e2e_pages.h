// The pages the window service's end-to-end scenarios load. "@A@" stands for the allowed origin
// (http://127.0.0.1:port) and "@B@" for a foreign one (http://localhost:port).
#pragma once

namespace velka::platform::e2e {

// Reports a line to the test server from any document, whatever its origin.
inline constexpr char kBeacon[] = R"JS(
function beacon(text) { new Image().src = "@A@/report?" + encodeURIComponent(text); }
)JS";

// The allowed page in the main window: every call a page can make, then its sub-frames and
// popups, which must never reach a command.
inline constexpr char kMainPage[] = R"HTML(<!doctype html><html><body>
<iframe id="cross" src="@B@/frame.html?cross"></iframe>
<iframe id="sandboxed" sandbox="allow-scripts" src="/frame.html?sandboxed"></iframe>
<iframe id="srcdoc" srcdoc="<script src='/frame.js'></script>"></iframe>
<script>
@BEACON@
const core = window.__VELKA__.core;
const attempt = (name, args) =>
  core.invoke(name, args).then(v => ({ ok: true, v }), e => ({ ok: false, e: String(e) }));
window.open("@B@/frame.html?popup");
window.open("/frame.html?popup_same");
(async () => {
  const results = {};
  results.echo = await attempt("echo", { s: "a\ud800b\udc00c", n: 1, f: 2.5, neg: -3, o: { x: [1, "y", null, true] } });
  results.unknown = await attempt("nope_cmd", {});
  results.unknown_nul = await attempt("nope\u0000cmd", {});
  results.denied = await attempt("denied_cmd", {});
  results.later = await attempt("later", {});
  results.twice = await attempt("twice", {});
  results.throws = await attempt("throws", {});
  results.bytes = await attempt("bytes", new Uint8Array([0, 1, 255, 128]));
  results.no_args = await attempt("echo");
  let deep = [];
  for (let i = 0; i < 1000; i++) deep = [deep];
  results.deep = await attempt("echo", { deep });
  const deeper = {};
  let cursor = deeper;
  for (let i = 0; i < 200000; i++) { cursor.a = {}; cursor = cursor.a; }
  results.deeper = await attempt("echo", { deeper });
  results.big = await attempt("length", { data: "x".repeat(8 << 20) + "\u00e9" });
  // Large strings travel beside the JSON text only as top-level values of a plain object and
  // only when well-formed; every other shape goes through the text.
  const large = "y".repeat(70000);
  results.shapes = [
    await attempt("shape", { a: 1, data: large, z: "s", more: large + "\u20ac" }),
    await attempt("shape", { data: large + "\ud800" }),
    await attempt("shape", { nested: { data: large } }),
    await attempt("shape", JSON.parse('{"__proto__":"' + large + '","b":2}')),
    await attempt("shape", [large]),
  ];
  const wide = {};
  for (let i = 0; i < 100000; i++) wide["k" + i] = i;
  results.wide = await attempt("count_keys", wide);
  const many = [];
  for (let i = 0; i < 5000; i++) many.push(core.invoke("echo", { i }));
  const answers = await Promise.all(many);
  results.many = answers.every((a, i) => a.i === i) ? "all" : "mismatch";
  results.listen = await window.__VELKA__.event.listen("velka://ping", e => {
    core.invoke("report", { event: e.event, payload: e.payload, where: "main" });
  }).then(() => "ok", e => String(e));
  const unlisten = await window.__VELKA__.event.listen("velka://ping", e => {
    core.invoke("report", { unlistened_got: e.payload });
  });
  results.unlisten = await unlisten().then(() => "ok", e => String(e));
  results.init = [window.__VQ_INIT_SEEN, window.__VQ_INIT_API];
  results.key_hidden = typeof KEY === "undefined" &&
      !(window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.velka_channel);
  await core.invoke("report", { results });
})();
</script></body></html>)HTML";

// Sub-frames and popups: each tries the roads a page could take to the channel. Popups share
// their opener's scripts (the engine gives a related view its opener's content), so they have
// the command function; their calls must go nowhere.
inline constexpr char kFrameScript[] = R"JS(
@BEACON@
(function () {
  const tag = location.search.slice(1) || "srcdoc";
  const out = [];
  out.push("own=" + typeof window.__VELKA__);
  out.push("init=" + typeof window.__VQ_INIT_SEEN);
  if (window.__VELKA__) window.__VELKA__.core.invoke("from_" + tag + "_own", {});
  document.dispatchEvent(new CustomEvent("__velka_call__",
      { detail: JSON.stringify([1, "from_" + tag + "_forged", 0, {}]) }));
  if (tag !== "srcdoc" && tag !== "popup_same") {
    try {
      (window.opener || window.parent).__VELKA__.core.invoke("from_" + tag + "_parent", {});
      out.push("parent=reachable");
    } catch (e) {
      out.push("parent=blocked");
    }
  }
  try {
    window.webkit.messageHandlers.velka_channel.postMessage("[1,\"from_" + tag + "_post\",0,{}]");
    out.push("handler=reachable");
  } catch (e) {
    out.push("handler=blocked");
  }
  beacon(tag + ":" + out.join(","));
})();
)JS";

inline constexpr char kFramePage[] =
    R"HTML(<!doctype html><html><body><script src="/frame.js"></script></body></html>)HTML";

// A second allowed window that listens for the event.
inline constexpr char kListenPage[] = R"HTML(<!doctype html><html><body><script>
const core = window.__VELKA__.core;
window.__VELKA__.event.listen("velka://ping", e => {
  core.invoke("report", { event: e.event, payload: e.payload, where: "second" });
}).then(() => core.invoke("report", { ready: "second" }));
</script></body></html>)HTML";

// A window the permission table refuses: its listening fails, so no event may reach it.
inline constexpr char kDeniedPage[] = R"HTML(<!doctype html><html><body><script>
@BEACON@
window.__VELKA__.event.listen("velka://ping", e => beacon("denied-got-event"))
  .then(() => beacon("denied-listen:ok"), e => beacon("denied-listen:" + e));
</script></body></html>)HTML";

// The main window's own init script: main frame only, after the global API.
inline constexpr char kInitScript[] =
    "window.__VQ_INIT_SEEN = (window.__VQ_INIT_SEEN || 0) + 1;"
    "window.__VQ_INIT_API = typeof window.__VELKA__;";

// Stores a cookie and local storage, or reports what is stored.
inline constexpr char kStoragePage[] = R"HTML(<!doctype html><html><body><script>
if (location.search === "?set") {
  document.cookie = "c=1; max-age=3600";
  localStorage.setItem("k", "v");
}
window.__VELKA__.core.invoke("report", {
  storage: location.search, cookie: document.cookie, local: localStorage.getItem("k")
});
</script></body></html>)HTML";

// The main frame after a navigation to a foreign origin.
inline constexpr char kForeignPage[] = R"HTML(<!doctype html><html><body><script>
@BEACON@
window.__VELKA__.core.invoke("from_foreign", {})
  .then(v => beacon("foreign:answered"), e => beacon("foreign:" + e));
</script></body></html>)HTML";

inline constexpr char kPlainPage[] = R"HTML(<!doctype html><html><body>plain</body></html>)HTML";

// The built-in page, stored compressed in the application's assets.
inline constexpr char kLocalPage[] =
    R"HTML(<!doctype html><!-- built in --><html><body>local page<script>
window.__VELKA__.core.invoke("report", { origin: self.origin, text: document.body.firstChild.data });
</script></body></html>)HTML";

// A remote page that tries to send its window to a built-in page.
inline constexpr char kToLocalPage[] = R"HTML(<!doctype html><html><body><script>
@BEACON@
beacon("tolocal:start");
location.href = "velka://localhost/index.html";
setTimeout(() => beacon("tolocal:still here"), 800);
</script></body></html>)HTML";

// Shown in place of a failed load: a document of no origin.
inline constexpr char kOfflinePage[] = R"HTML(<!doctype html><html><body>offline<script>
@BEACON@
window.__VELKA__.core.invoke("offline_call", {})
  .then(v => beacon("offline:answered"), e => beacon("offline:" + e + ":" + self.origin));
</script></body></html>)HTML";

// Run in the channel's own world by the test: calls that break one rule each.
inline constexpr char kForgedCalls[] = R"JS(
const channel = window.webkit.messageHandlers.velka_channel;
const call = name => JSON.stringify([9, name, 0, { via: name }]);
const head = (k, v, top, origin, m) => k + v + (top ? "1" : "0") + origin + "\n" + m;
// An answer comes as the reply's rejection (its message is the answer's text) or its value.
const post = async message => {
  let answer;
  try {
    answer = await channel.postMessage(message);
  } catch (e) {
    return e instanceof Error ? e.message : "not an Error: " + typeof e;
  }
  return typeof answer === "string" ? answer : typeof answer;
};
const answers = [];
answers.push(await post(head("wrongwrongwrongwrong", view, true, self.origin, call("wrong_key"))));
answers.push(await post(head(key, "wrongwrongwrongwrong", true, self.origin, call("wrong_view"))));
answers.push(await post(head(key, "", true, self.origin, call("no_view"))));
answers.push(await post(head(key, view, true, "@B@", call("wrong_origin"))));
answers.push(await post(head(key, view, false, self.origin, call("not_top"))));
answers.push(await post(head(key, view, true, self.origin, "not json")));
answers.push(await post({ k: key, v: view, o: self.origin, t: true, m: call("object_form") }));
answers.push(await post([head(key, view, true, self.origin,
                              JSON.stringify([9, "parts_missing", 2, ["data"], {}]))]));
answers.push(await post(head(key, view, true, self.origin, call("echo"))));
return answers.join("|");
)JS";

}  // namespace velka::platform::e2e
