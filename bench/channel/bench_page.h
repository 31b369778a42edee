// The page both benchmark programs load: the same calls through the command function when the
// service's page object is there, else through the bare script message handler.
#pragma once

namespace velka::bench {

inline constexpr char kBenchPage[] = R"HTML(<!doctype html><html><body>bench<script>
const ours = !!window.__VELKA__;
const call = ours ? (name, args) => window.__VELKA__.core.invoke(name, args)
                  : (name, args) => window.webkit.messageHandlers.raw.postMessage([name, args]);
const large = ours ? text => window.__VELKA__.core.invoke("chunk", { data: text })
                   : text => window.webkit.messageHandlers.raw.postMessage(text);
function base64Chunk() {
  const bytes = new Uint8Array(786432);
  for (let i = 0; i < bytes.length; i += 65536) crypto.getRandomValues(bytes.subarray(i, i + 65536));
  let binary = "";
  for (let i = 0; i < bytes.length; i += 8192) binary += String.fromCharCode.apply(null, bytes.subarray(i, i + 8192));
  return btoa(binary);  // 1 MiB of Base64
}
window.addEventListener("load", async () => {
  await call("loaded", {});
  for (let i = 0; i < 2200; i++) await call("ping", {});
  const chunk = base64Chunk();
  for (let i = 0; i < 5; i++) await large(chunk);
  const count = 100;
  const start = performance.now();
  let ok = true;
  for (let i = 0; i < count; i++) ok = (await large(chunk)) === chunk.length && ok;
  const seconds = (performance.now() - start) / 1000;
  await call("done", { large_per_s: count / seconds, large_ok: ok, chunk_bytes: chunk.length });
});
</script></body></html>)HTML";

}  // namespace velka::bench
