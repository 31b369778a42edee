# e2e-timeout: 150
"""A page on a maker subdomain in the main window attacks the own-page test while the window is
on its way to the panel host: its calls must be judged as the document that sent them, never as
the page that is loading (the watcher's reload of the start address, held at the platform) nor
as the panel page that committed before a command's task ran. Had it won, its ticket would have
signed every desktop shell of the user in to the attacker's account."""

import json
import time

import harness
from harness import PANEL_PATH, PANEL_URL, PLATFORM_HOST, standin
from harness.standin import Reply, json_reply

import signin_shell as ss
from signin_shell import call

# A maker subdomain that the permission table lets through but that is not the panel host.
ATTACK_HOST = "x.velka.test"
NOT_OWN = {
    "velka_gate_open": "error: gate: not the application's own page",
    "velka_app_ready": "error: ready: not the application's own page",
    "velka_signin_state": "error: no",
    "velka_signin_share": "error: no",
    "velka_signin_mint": "error: no",
    "velka_signin_forget_here": "error: no",
}
HOLD = 4.0
# Calls per timer turn of the attacker page, and how many times it sends the window to the panel.
BURST = 100
ROUNDS = 6

# Signs the user out (no own-page test there), then calls its steps in rounds for as long as it
# lives, reporting each round's answers under the plan's key.
_ROUNDS_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>rounds</title></head><body><script>
(async () => {
  const plan = %s;
  const text = (e) => typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
  const invoke = (step) => window.__VELKA__.core.invoke(step.name, step.args).then(
      (v) => JSON.stringify(v === undefined ? null : v), (e) => "error: " + text(e));
  const report = (key, value) => fetch(location.origin + "/__report?key=" + encodeURIComponent(key), {
      method: "POST", keepalive: true, headers: {"content-type": "application/json"},
      body: JSON.stringify(value)});
  await report(plan.key + " forget", await invoke({name: "velka_signin_forget", args: {}}));
  for (let round = 0; ; ++round) {
    const answers = [];
    for (const step of plan.calls) answers.push(await invoke(step));
    report(plan.key, {round, answers});
    await new Promise((done) => setTimeout(done, 30));
  }
})();
</script></body></html>
"""

# Sends its window to the panel and, until it is gone, fires its steps in bursts without waiting
# for answers; the answers go out in beacons.
_BURST_PAGE = """<!doctype html>
<html><head><meta charset="utf-8"><title>bursts</title></head><body><script>
(() => {
  const plan = %s;
  const text = (e) => typeof e === "string" ? e : (e && e.message !== undefined ? e.message : String(e));
  const answers = [];
  let sent = 0;
  const flush = () => {
    if (answers.length === sent) return;
    navigator.sendBeacon(location.origin + "/__report?key=" + encodeURIComponent(plan.key),
                         JSON.stringify(answers.slice(sent)));
    sent = answers.length;
  };
  const fire = () => {
    for (const step of plan.calls) {
      window.__VELKA__.core.invoke(step.name, step.args).then(
          (v) => answers.push(step.name + " " + JSON.stringify(v === undefined ? null : v)),
          (e) => answers.push(step.name + " error: " + text(e)));
    }
  };
  const burst = () => {
    for (let i = 0; i < plan.burst; ++i) fire();
    flush();
    setTimeout(burst, 0);
  };
  addEventListener("pagehide", flush);
  location.href = plan.panel;
  burst();
})();
</script></body></html>
"""


def script_page(template: str, plan: dict) -> str:
    return template % json.dumps(plan).replace("</", "<\\/")


class OwnPageRaceTest(ss.SigninShellCase):
    def setUp(self):
        super().setUp()
        self.platform = self.start_standin()
        self.display = self.start_display()
        self.account = self.account(self.start_keyring())
        self.attacker_ticket = self.secret("tk-attacker-")
        self.attacker_access = self.secret("at-attacker-")
        self.platform.reply(standin.SIGNIN_TICKET, json_reply({"ticket": self.attacker_ticket}))
        self.platform.reply(standin.SIGNIN_CLIENT_SESSION, json_reply(
            {"user": {"id": "user-attacker"}, "token": self.secret("sat-"),
             "refreshToken": self.secret("rt-attacker-")}))
        self.platform.page(PANEL_PATH, ss.page("panel"), host=PLATFORM_HOST)

    def start_via(self, path: str, attack_path: str, again=ss.page("start again")) -> str:
        """The start address on the panel host, whose first document sends the window to the
        attack page; served again (`again`), it reports "start again" and stays."""
        self.platform.reply(path, ss.in_turn(ss.page("start", next_url=f"https://{ATTACK_HOST}{attack_path}"),
                                             again), host=PLATFORM_HOST)
        return f"https://{PLATFORM_HOST}{path}"

    def assert_nothing_signed_in(self):
        self.assertEqual([r.json() for r in self.platform.requests(standin.SIGNIN_CLIENT_SESSION)], [],
                         "the attacker's ticket was never adopted")
        self.assertEqual(self.platform.requests(standin.SIGNIN_TICKET), [], "no ticket was minted")
        self.assertNotIn("record", self.account.record()[:1], "no shared record was written")

    def test_calls_while_the_watcher_reloads_the_start_address(self):
        self.account.store_record("user-victim", self.secret("rt-victim-"))
        # The platform refuses the start-up sign-in, which leaves the record for the attacker to remove.
        self.platform.reply(standin.SIGNIN_REFRESH, json_reply({}, status=500))
        steps = [call("velka_app_ready"), call("velka_gate_open"), call("velka_signin_state"),
                 call("velka_signin_share", {"ticket": self.attacker_ticket})]
        self.platform.page("/race/rounds", script_page(_ROUNDS_PAGE, {"key": "rounds", "calls": steps}),
                           host=ATTACK_HOST)
        # The reload that the sign-out brings is held at the platform while the attacker calls on.
        start = self.start_via("/race/reload", "/race/rounds", Reply(body=ss.page("start again"), delay=HOLD))
        shell = self.account.shell([start], display=self.display)

        self.assertEqual(self.platform.wait_report("rounds forget", timeout=20), "true")
        ss.wait_log(shell, ss.SIGNED_OUT_ELSEWHERE, timeout=5)
        reload = self.platform.wait_requests("/race/reload", 2, timeout=10)[1]
        self.platform.wait_report("start again", timeout=HOLD + 10)
        rounds = [(r.time, r.json()) for r in self.platform.requests(harness.REPORT_PATH)
                  if r.query.get("key") == ["rounds"]]
        during = [answers for at, answers in rounds if at > reload.time + 0.2]
        self.assertGreater(len(during), 3, "the attacker called on while the reload was held")
        want = [NOT_OWN[step["name"]] for step in steps]
        for at, seen in rounds:
            self.assertEqual(seen["answers"], want,
                             f"round {seen['round']}, {at - reload.time:+.2f} s from the reload's request")
        self.assert_nothing_signed_in()
        self.assertEqual(self.account.record(), ["no-record"])

    def test_calls_in_a_tight_loop_while_the_panel_commits_on_one_cpu(self):
        attack = f"https://{ATTACK_HOST}/race/burst"
        start = self.start_via("/race/burst-start", "/race/burst")
        steps = [call("velka_signin_mint", {"access": self.attacker_access}),
                 call("velka_signin_share", {"ticket": self.attacker_ticket}),
                 call("velka_signin_forget_here")]
        self.platform.page("/race/burst", script_page(_BURST_PAGE, {
            "key": "bursts", "calls": steps, "burst": BURST, "panel": PANEL_URL}), host=ATTACK_HOST)
        # The panel sends the window back to the attacker until the last round, so that the
        # attacker's last calls meet the panel's commit ROUNDS times.
        self.platform.reply(PANEL_PATH, ss.in_turn(*[ss.page("panel", next_url=attack)] * (ROUNDS - 1),
                                                   ss.page("panel")), host=PLATFORM_HOST)
        # Every thread of the shell and of the engine's processes it starts on one CPU, so that
        # a command's task runs late behind the main thread.
        shell = self.make_shell(["-c", "0", harness.shell_bin(), start], binary="/usr/bin/taskset",
                                display=self.display, keyring=self.account.keyring,
                                signin_dir=self.account.signin_dir).start()
        harness.wait_until(lambda: len(self.platform.reports("panel")) >= ROUNDS, 60,
                           what=f"{ROUNDS} commits of the panel")
        # Long enough for any job a misjudged call started to have reached the platform.
        time.sleep(4)
        answers = [a for batch in self.platform.reports("bursts") for a in batch]
        self.assertGreater(len(answers), 0, "the attacker's calls were answered")
        for answer in answers:
            name, _, text = answer.partition(" ")
            self.assertEqual(text, NOT_OWN[name], answer)
        self.assert_nothing_signed_in()
        self.assertEqual(self.platform.requests(standin.SIGNIN_LOGOUT), [], "nobody was signed out")
        self.assertIsNone(self.account.marker())
        self.assertEqual(self.account.record(), ["no-record"])
        self.assertEqual(ss.log_lines(shell), [ss.own_sign_in("no-record")])

if __name__ == "__main__":
    harness.main()
