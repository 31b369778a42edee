# e2e-timeout: 240
"""How the sign-in client reaches the platform: redirects (at most 10, https only, no
Authorization header for another host or port), certificates the system does not trust, no
cookie store, and the proxy environment variables."""

import harness
from harness import json_reply, redirect_reply
from signin_net.probe import ConnectProxy, run_probe

TICKET = {"ticket": "0123456789abcdef"}


class TransportCase(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()

    def mint(self, env=None):
        outcome = run_probe("mint-ticket", "access-token-9", env=env)
        self.assertEqual(outcome.stderr, "", outcome)
        self.assertNotIn("access-token-9", outcome.stdout if not outcome.ok else "", outcome)
        return outcome


class Redirects(TransportCase):
    def test_authorization_goes_only_to_the_same_host_and_port(self):
        cases = [
            (f"https://{harness.SECOND_HOST}/moved", harness.SECOND_HOST, 443, False),
            (f"https://{harness.PLATFORM_HOST}:8443/moved", harness.PLATFORM_HOST, 8443, False),
            ("https://foreign.test/moved", "foreign.test", 443, False),
            ("/moved", harness.PLATFORM_HOST, 443, True),
        ]
        self.standin.reply("/moved", json_reply(TICKET))
        for location, host, port, keeps_authorization in cases:
            with self.subTest(location=location):
                self.standin.clear_requests()
                self.standin.queue(harness.SIGNIN_TICKET, redirect_reply(location, status=307))
                outcome = self.mint()
                self.assertTrue(outcome.ok, outcome)
                [moved] = self.standin.requests("/moved")
                self.assertEqual((moved.host, moved.port, moved.method), (host, port, "POST"))
                self.assertEqual(moved.body, b'{"panel":"lumo-desktop"}')
                if keeps_authorization:
                    self.assertEqual(moved.header("Authorization"), "Bearer access-token-9")
                else:
                    self.assertNotIn("authorization", moved.header_names())

    def test_a_redirect_to_plain_http_is_not_followed(self):
        self.standin.reply("/moved", json_reply(TICKET))
        for status in (301, 302, 307, 308):
            with self.subTest(status=status):
                self.standin.clear_requests()
                self.standin.queue(harness.SIGNIN_TICKET,
                                   redirect_reply(f"http://{harness.PLATFORM_HOST}/moved", status=status))
                self.assertEqual(self.mint().error, "unavailable")
                self.assertEqual(self.standin.requests("/moved"), [])

    def test_ten_redirects_are_followed_and_the_eleventh_is_not(self):
        for hop in range(1, 12):
            self.standin.reply(f"/hop{hop}", redirect_reply(f"/hop{hop + 1}", status=308))
        self.standin.reply("/hop11", json_reply(TICKET))
        self.standin.reply("/hop12", json_reply(TICKET))
        for first_hop, expected in ((2, "ok"), (1, "unavailable")):
            with self.subTest(redirects=12 - first_hop):
                self.standin.queue(harness.SIGNIN_TICKET, redirect_reply(f"/hop{first_hop}", status=308))
                outcome = self.mint()
                self.assertEqual("ok" if outcome.ok else outcome.error, expected, outcome)

    def test_no_cookie_is_kept_across_a_redirect(self):
        self.standin.reply("/moved", json_reply(TICKET))
        self.standin.queue(harness.SIGNIN_TICKET, redirect_reply(
            "/moved", status=307, headers=[("Set-Cookie", "velka_session=abc; Path=/; Secure")]))
        self.assertTrue(self.mint().ok)
        [moved] = self.standin.requests("/moved")
        self.assertNotIn("cookie", moved.header_names())


class Certificates(TransportCase):
    def test_a_certificate_the_system_does_not_trust_is_unavailable(self):
        self.standin.untrusted_hosts.add(harness.PLATFORM_HOST)
        outcome = self.mint()
        self.assertEqual(outcome.error, "unavailable", outcome)
        self.assertEqual(self.standin.requests(), [])

    def test_a_redirect_to_an_untrusted_host_is_unavailable_before_anything_is_sent_there(self):
        self.standin.untrusted_hosts.add("evil.test")
        self.standin.reply("/moved", json_reply(TICKET))
        self.standin.queue(harness.SIGNIN_TICKET, redirect_reply("https://evil.test/moved", status=307))
        self.assertEqual(self.mint().error, "unavailable")
        self.assertEqual(self.standin.requests("/moved"), [])


class Proxies(TransportCase):
    def test_the_proxy_variables_route_the_request(self):
        with ConnectProxy(3128) as proxy:
            cases = [
                ({"HTTPS_PROXY": proxy.url}, True),
                ({"https_proxy": proxy.url}, True),
                ({"ALL_PROXY": proxy.url}, True),
                ({"all_proxy": proxy.url}, True),
                ({"HTTPS_PROXY": proxy.url, "NO_PROXY": harness.PLATFORM_HOST}, False),
                ({"https_proxy": proxy.url, "no_proxy": "*"}, False),
                # The plain-http proxy variable is for http addresses; the sign-in speaks https.
                ({"http_proxy": proxy.url}, False),
            ]
            for env, proxied in cases:
                with self.subTest(env=env):
                    proxy.targets.clear()
                    self.standin.clear_requests()
                    outcome = self.mint(env=env)
                    self.assertTrue(outcome.ok, outcome)
                    self.assertEqual(proxy.targets, [f"{harness.PLATFORM_HOST}:443"] if proxied else [])
                    self.assertEqual(len(self.standin.requests(harness.SIGNIN_TICKET)), 1)

    def test_a_proxy_that_cannot_be_reached_is_unavailable(self):
        outcome = self.mint(env={"HTTPS_PROXY": "http://127.0.0.1:1"})
        self.assertEqual(outcome.error, "unavailable", outcome)
        self.assertEqual(self.standin.requests(), [])


if __name__ == "__main__":
    harness.main()
