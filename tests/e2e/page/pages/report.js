// Shared by the test pages: results go to the stand-in's report endpoint of the page's origin.
function report(key, value) {
  return fetch('/__report?key=' + encodeURIComponent(key), {
    method: 'POST',
    body: JSON.stringify(value === undefined ? null : value),
    keepalive: true,
  });
}
function scenario() {
  return new URLSearchParams(location.search).get('scenario') || '';
}
