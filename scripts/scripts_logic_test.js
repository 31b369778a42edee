// The bridge and the scope guard as embedded (argument: the joined script text), run in Node
// against a stand-in window: the logic that needs no real webview. tests/e2e/page runs the same
// text in WebKitGTK.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const vm = require('node:vm');

const SCRIPT = fs.readFileSync(process.argv[2], 'utf8');
const MAKER_DOMAIN = /var MAKER_DOMAIN = '([^']*)'/.exec(SCRIPT)[1];
const PANEL = 'https://panel.' + MAKER_DOMAIN + '/app/inventory?standalone=1&sv=1.0.0.14';

const tests = [];
function test(name, body) {
  tests.push({name, body});
}

// Values from the page's realm compared as plain data.
function plain(value) {
  return JSON.parse(JSON.stringify(value));
}

// Lets every pending promise callback run.
function settle() {
  return new Promise((resolve) => setImmediate(resolve));
}

// A window for one document load. `service`: the answer of tts_available (a value, a rejection
// marker, or 'pending' to answer later by hand), or null for no command function.
function makePage(options = {}) {
  const href = options.href || 'https://panel.' + MAKER_DOMAIN + '/app/inventory';
  const calls = [];
  const posted = [];
  const listeners = [];
  const replaced = [];
  const pending = [];
  const storage = options.storage !== undefined ? options.storage : new Map();
  const clock = {now: options.now || 1700000000000};

  const window = {
    URL,
    location: {
      href,
      get origin() {
        return options.origin || new URL(href).origin;
      },
      replace(address) {
        replaced.push(address);
      },
    },
    addEventListener(type, listener) {
      if (type === 'message') listeners.push(listener);
    },
    postMessage(message, targetOrigin) {
      posted.push({to: 'self', message, targetOrigin});
    },
    document: {referrer: options.referrer || ''},
  };
  window.window = window;
  window.self = window;
  window.top = options.subFrame ? {} : window;
  if (storage === 'throws') {
    Object.defineProperty(window, 'sessionStorage', {
      get() {
        throw new Error('SecurityError');
      },
    });
  } else {
    window.sessionStorage = {
      getItem: (key) => (storage.has(key) ? storage.get(key) : null),
      setItem: (key, value) => storage.set(key, String(value)),
    };
  }
  if (options.panelUrl !== undefined) window.__VQ_PANEL_URL = options.panelUrl;

  const service = options.service === undefined ? true : options.service;
  if (service !== null) {
    window.__VELKA__ = {
      core: {
        invoke(name, args) {
          calls.push({name, args});
          if (service === 'throws') throw new Error('no channel');
          if (service === 'no-promise') return undefined;
          if (name !== 'tts_available') return Promise.resolve(null);
          if (service === 'pending') {
            return new Promise((resolve) => pending.push(resolve));
          }
          if (service === 'rejects') return Promise.reject('Command tts_available not allowed');
          return Promise.resolve(service);
        },
      },
    };
  }

  const context = vm.createContext(window);
  vm.runInContext('Date.now = function () { return __clock.now; };', context);
  context.__clock = clock;

  const page = {
    window,
    calls,
    posted,
    listeners,
    replaced,
    pending,
    storage,
    clock,
    load() {
      vm.runInContext(SCRIPT, context);
      return page;
    },
    // A message as the page's own panel (or another frame) would post it.
    async send(data, ...rest) {
      const origin = rest.length ? rest[0] : window.location.origin;
      const source = rest[1];
      for (const listener of listeners) listener({data, origin, source});
      await settle();
    },
    named(name) {
      return calls.filter((c) => c.name === name);
    },
  };
  return page;
}

// ---- Desktop bridge ----

test('bridge marks the page and installs once', () => {
  const page = makePage().load().load();
  assert.equal(page.window.__VELKA_DESKTOP__, true);
  assert.equal(page.window.__VELKA_DESKTOP_BRIDGE_INSTALLED__, true);
  assert.equal(page.listeners.length, 1);
});

test('bridge trusts its own origin and the maker domain only', async () => {
  const cases = [
    ['https://panel.' + MAKER_DOMAIN, true],
    ['https://' + MAKER_DOMAIN, true],
    ['http://x.y.' + MAKER_DOMAIN + ':8443', true],
    ['http://localhost:3000', true],
    ['http://127.0.0.1', true],
    ['https://evil' + MAKER_DOMAIN, false],
    ['https://' + MAKER_DOMAIN + '.evil.test', false],
    ['https://127.0.0.2', false],
    ['null', false],
    ['', false],
    [undefined, false],
  ];
  for (const [origin, trusted] of cases) {
    const page = makePage({href: 'https://other.test/page'}).load();
    await page.send({type: 'velka.tts.speak', text: 'salam'}, origin);
    assert.equal(page.named('tts_speak').length, trusted ? 1 : 0, String(origin));
  }
  // A page of no origin trusts the text null, its own.
  const opaque = makePage({href: 'about:blank', origin: 'null'}).load();
  await opaque.send({type: 'velka.tts.speak', text: 'salam'}, 'null');
  assert.equal(opaque.named('tts_speak').length, 1);
});

test('bridge ignores messages that are not its own', async () => {
  const page = makePage().load();
  for (const data of [null, 'velka.tts.speak', 7, {type: 5, text: 'x'}, {text: 'x'},
                      {type: 'velka.ttsx.speak', text: 'x'}, {type: 'VELKA.TTS.SPEAK', text: 'x'},
                      {type: 'velka.tts.pong'}, {type: 'velka.tts.unknown'}]) {
    await page.send(data);
  }
  assert.deepEqual(page.calls, []);
  assert.deepEqual(page.posted, []);
});

test('speak cuts to 400 code units, then trims', async () => {
  const cases = [
    ['   ', null],
    ['\n\t\u00a0\u3000', null],
    [42, null],
    ['  سلام  ', 'سلام'],
    ['a'.repeat(500), 'a'.repeat(400)],
    [' '.repeat(10) + 'b'.repeat(490), 'b'.repeat(390)],
    ['c'.repeat(399) + ' '.repeat(5) + 'tail', 'c'.repeat(399)],
    // Code units, not characters: a pair across the cut loses its second half.
    ['d'.repeat(399) + '\u{1F600}', 'd'.repeat(399) + '\ud83d'],
    ['e'.repeat(398) + '\u{1F600}x', 'e'.repeat(398) + '\u{1F600}'],
  ];
  for (const [text, spoken] of cases) {
    const page = makePage().load();
    await page.send({type: 'velka.tts.speak', text});
    const speaks = page.named('tts_speak');
    if (spoken === null) {
      assert.deepEqual(page.calls, [], JSON.stringify(text));
    } else {
      assert.equal(speaks.length, 1);
      assert.equal(speaks[0].args.text, spoken);
    }
  }
});

test('speak language and rate rules', async () => {
  const cases = [
    [{}, 'fa-IR', 1],
    [{lang: 'en-US'}, 'en-US', 1],
    [{lang: ''}, '', 1],
    [{lang: 7}, 'fa-IR', 1],
    [{lang: null}, 'fa-IR', 1],
    [{rate: 2}, 'fa-IR', 2],
    [{rate: 0.5}, 'fa-IR', 0.5],
    [{rate: 0}, 'fa-IR', 1],
    [{rate: -1}, 'fa-IR', 1],
    [{rate: 3}, 'fa-IR', 1],
    [{rate: 2.0000001}, 'fa-IR', 1],
    [{rate: '1.5'}, 'fa-IR', 1],
    [{rate: NaN}, 'fa-IR', 1],
    [{rate: Infinity}, 'fa-IR', 1],
  ];
  for (const [fields, lang, rate] of cases) {
    const page = makePage().load();
    await page.send(Object.assign({type: 'velka.tts.speak', text: 'salam'}, fields));
    assert.deepEqual(plain(page.named('tts_speak').map((c) => c.args)),
                     [{text: 'salam', lang, rate}], JSON.stringify(fields));
  }
});

test('the probe runs once and stop never starts it', async () => {
  const page = makePage().load();
  await page.send({type: 'velka.tts.stop'});
  assert.deepEqual(page.calls, []);
  await page.send({type: 'velka.tts.speak', text: 'one'});
  await page.send({type: 'velka.tts.speak', text: 'two'});
  await page.send({type: 'velka.tts.stop'});
  assert.deepEqual(page.calls.map((c) => c.name),
                   ['tts_available', 'tts_speak', 'tts_speak', 'tts_stop']);
  assert.deepEqual(plain(page.named('tts_stop')[0].args), {});
  assert.deepEqual(plain(page.named('tts_available')[0].args), {});
});

test('without speech nothing is spoken, stopped or answered', async () => {
  for (const service of [false, 0, null, 'rejects', 'throws', 'no-promise']) {
    const page = makePage({service}).load();
    await page.send({type: 'velka.tts.ping'}, 'https://panel.' + MAKER_DOMAIN);
    await page.send({type: 'velka.tts.speak', text: 'salam'});
    await page.send({type: 'velka.tts.stop'});
    assert.deepEqual(page.calls.map((c) => c.name),
                     service === null ? [] : ['tts_available'], String(service));
    assert.deepEqual(page.posted, [], String(service));
  }
});

test('two speaks before the probe answers: only the first can speak', async () => {
  const page = makePage({service: 'pending'}).load();
  await page.send({type: 'velka.tts.speak', text: 'first'});
  await page.send({type: 'velka.tts.speak', text: 'second'});
  await page.send({type: 'velka.tts.stop'});
  assert.equal(page.pending.length, 1);
  page.pending[0](true);
  await settle();
  assert.deepEqual(page.named('tts_speak').map((c) => c.args.text), ['first']);
  await page.send({type: 'velka.tts.speak', text: 'third'});
  assert.deepEqual(page.named('tts_speak').map((c) => c.args.text), ['first', 'third']);
});

test('ping answers the sender at its origin when speech is there', async () => {
  const page = makePage().load();
  const frame = {
    got: [],
    postMessage(message, targetOrigin) {
      this.got.push({message, targetOrigin});
    },
  };
  await page.send({type: 'velka.tts.ping'}, 'https://play.' + MAKER_DOMAIN, frame);
  assert.deepEqual(plain(frame.got), [{message: {type: 'velka.tts.pong'},
                                targetOrigin: 'https://play.' + MAKER_DOMAIN}]);
  // No source: the bridge's own window. The text null: any origin.
  const opaque = makePage({href: 'about:blank', origin: 'null'}).load();
  await opaque.send({type: 'velka.tts.ping'}, 'null');
  assert.deepEqual(plain(opaque.posted), [{to: 'self', message: {type: 'velka.tts.pong'},
                                    targetOrigin: '*'}]);
  // A source that cannot be posted to is no failure of the page.
  const broken = makePage().load();
  await broken.send({type: 'velka.tts.ping'}, undefined, {postMessage() {
    throw new Error('detached');
  }});
});

// ---- Scope guard: the pure target ----

test('scope target table', () => {
  const page = makePage().load();
  const target = page.window.__vqScopeTarget;
  const host = 'https://panel.' + MAKER_DOMAIN;
  const start = host + '/app/inventory?standalone=1&sv=1.0.0.14';
  const back = start;
  const cases = [
    // here, referrer, expected
    [host + '/', '', back],
    [host, '', back],
    [host + '/index.html', '', back],
    [host + '/index.htm?x=1', '', back],
    [host + '/home#top', '', back],
    [host + '/Home', '', ''],
    [host + '/?auth=', '', ''],
    [host + '/?a=1&ticket=abc', '', ''],
    [host + '/?velka_sso=1', '', ''],
    [host + '/?%61uth=1', '', ''],
    [host + '/app/inventory', '', ''],
    [host + '/app/inventory/', '', ''],
    [host + '/app/inventory/items/4', '', ''],
    [host + '/app/inventoryx', '', ''],
    [host + '/app/shop', '', ''],
    [host + '/app/shop', host + '/index.htm', back],
    [host + '/app/shop', host + '/', back],
    [host + '/app/shop', host + '/app/other', ''],
    [host + '/app/shop', 'https://play.' + MAKER_DOMAIN + '/', ''],
    [host + '/app/shop?next=/x', host + '/', ''],
    [host + '/app/shop', 'not an address', ''],
    [host + ':8443/', '', ''],
    ['http://panel.' + MAKER_DOMAIN + '/', '', ''],
    ['https://play.' + MAKER_DOMAIN + '/', '', ''],
    ['not an address', '', ''],
  ];
  for (const [here, referrer, expected] of cases) {
    assert.equal(target(start, here, referrer), expected, here + ' from ' + referrer);
  }
  // The start's own panel decides; the browser panel is never moved.
  assert.equal(target(host + '/app/browser', host + '/', ''), '');
  assert.equal(target(host + '/app/browser/tab', host + '/', ''), '');
  assert.equal(target(host + '/app/', host + '/', ''), '');
  assert.equal(target(host + '/other', host + '/', ''), '');
  assert.equal(target(host + '/app/shop/x', host + '/', ''), host + '/app/shop/x');
  assert.equal(target('', host + '/', ''), '');
  assert.equal(target(undefined, undefined, undefined), '');
  // Opaque origins are never the same origin.
  assert.equal(target('data:,/app/x', 'data:,/', ''), '');
  // The start comes back normalised.
  assert.equal(target('HTTPS://PANEL.' + MAKER_DOMAIN.toUpperCase() + ':443/app/inventory',
                      host + '/', ''), host + '/app/inventory');
});

// ---- Scope guard: at load ----

const LAUNCHER = 'https://panel.' + MAKER_DOMAIN + '/';

function launcherLoad(options) {
  return makePage(Object.assign({href: LAUNCHER, panelUrl: PANEL}, options)).load();
}

test('guard bounces from the launcher and counts in session storage', () => {
  const page = launcherLoad();
  assert.deepEqual(page.replaced, [PANEL]);
  assert.equal(page.storage.get('velka.scope.bounce'), '{"n":1,"t":1700000000000}');
});

test('guard stops at the third bounce within 15 s of the one before', () => {
  const storage = new Map();
  let now = 1700000000000;
  const bounced = [];
  for (let load = 0; load < 4; load++) {
    now += 14999;
    bounced.push(launcherLoad({storage, now}).replaced.length);
  }
  assert.deepEqual(bounced, [1, 1, 1, 0]);
  // 15 s after the third bounce the count starts afresh: the refusal refreshed nothing.
  assert.equal(launcherLoad({storage, now: now + 1}).replaced.length, 1);
  assert.equal(JSON.parse(storage.get('velka.scope.bounce')).n, 1);
});

test('guard reads the stored count leniently', () => {
  const now = 1700000000000;
  const cases = [
    ['', 1],
    ['{"n":2,"t":' + (now - 1) + '}', 3],
    ['{"n":2.9,"t":' + (now - 1) + '}', 3],
    ['{"n":"2","t":' + (now - 1) + '}', 1],
    ['{"t":' + (now - 1) + '}', 1],
    ['{"n":5,"t":"' + now + '"}', 1],
    ['null', 1],
    ['[]', 1],
  ];
  for (const [stored, n] of cases) {
    const storage = new Map([['velka.scope.bounce', stored]]);
    const page = launcherLoad({storage, now});
    assert.equal(page.replaced.length, 1, stored);
    assert.equal(JSON.parse(storage.get('velka.scope.bounce')).n, n, stored);
  }
});

test('guard counts in vqb when storage fails', () => {
  const cases = [
    [LAUNCHER, PANEL + '&vqb=1'],
    [LAUNCHER + '?vqb=1', PANEL + '&vqb=2'],
    [LAUNCHER + '?x=1&vqb=0', PANEL + '&vqb=1'],
    [LAUNCHER + '?vqb=2', null],
    [LAUNCHER + '?vqb=17', null],
    [LAUNCHER + '?xvqb=5', PANEL + '&vqb=1'],
  ];
  for (const [href, expected] of cases) {
    const page = launcherLoad({href, storage: 'throws'});
    assert.deepEqual(page.replaced, expected ? [expected] : [], href);
  }
  // A stored value that is no JSON counts as storage that fails, and replaces an earlier vqb.
  const garbled = launcherLoad({storage: new Map([['velka.scope.bounce', '{n:1']])});
  assert.deepEqual(garbled.replaced, [PANEL + '&vqb=1']);
  const withVqb = makePage({href: LAUNCHER + '?vqb=1', storage: 'throws',
                            panelUrl: PANEL + '&vqb=7'}).load();
  assert.deepEqual(withVqb.replaced, [PANEL + '&vqb=2']);
});

test('guard leaves sub-frames, missing starts and other pages alone', () => {
  const cases = [
    {subFrame: true},
    {panelUrl: ''},
    {panelUrl: 42},
    {panelUrl: undefined},
    {href: 'https://panel.' + MAKER_DOMAIN + '/app/inventory'},
    {href: 'https://panel.' + MAKER_DOMAIN + '/?login=1'},
    {panelUrl: 'https://panel.' + MAKER_DOMAIN + '/app/browser'},
  ];
  for (const options of cases) {
    const storage = new Map();
    const page = launcherLoad(Object.assign({storage}, options));
    assert.deepEqual(page.replaced, [], JSON.stringify(options));
    assert.equal(storage.size, 0);
  }
  // Installed once per document: a second run does not bounce again.
  const page = launcherLoad();
  page.load();
  assert.equal(page.replaced.length, 1);
});

(async () => {
  let failed = 0;
  for (const {name, body} of tests) {
    try {
      await body();
      console.log('ok   ' + name);
    } catch (error) {
      failed++;
      console.log('FAIL ' + name + '\n' + (error && error.stack));
    }
  }
  console.log(tests.length - failed + ' of ' + tests.length + ' passed');
  process.exit(failed ? 1 : 0);
})();
