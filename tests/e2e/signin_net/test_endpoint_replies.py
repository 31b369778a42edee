# e2e-timeout: 240
"""The sign-in endpoints through the real HTTP client over TLS against the stand-in platform:
the requests on the wire, every status class, 2xx bodies that are not one JSON value, members of
the wrong type or length, the logout that ignores its outcome, and an access token that cannot
stand in a header. The library writes nothing to any stream, and a failure never echoes a secret."""

import harness
from harness import Reply, json_reply
from signin_net.probe import run_probe

TICKET16 = "0123456789abcdef"
SESSION = {"user": {"id": "user-7"}, "token": "acc-7", "refreshToken": "ref-7"}
TOKENS = {"token": "acc-8", "refreshToken": "ref-8"}


class EndpointCase(harness.E2ETestCase):
    def setUp(self):
        super().setUp()
        self.standin = self.start_standin()

    def call(self, op: str, secret: str):
        """Runs one endpoint call; checks the streams carry nothing but the outcome."""
        outcome = run_probe(op, secret)
        self.assertEqual(outcome.returncode, 0, outcome)
        self.assertIsNotNone(outcome.result, outcome)
        self.assertEqual(outcome.stderr, "", outcome)
        if not outcome.ok:
            self.assertNotIn(secret, outcome.stdout, outcome)
        return outcome


class RequestsOnTheWire(EndpointCase):
    def test_each_endpoint_posts_its_compact_body_with_the_client_headers(self):
        cases = [
            ("mint-ticket", "acc/ess+tok=", harness.SIGNIN_TICKET, b'{"panel":"lumo-desktop"}'),
            ("client-session", "tick\"et", harness.SIGNIN_CLIENT_SESSION, b'{"ticket":"tick\\"et"}'),
            ("refresh", "ref/1", harness.SIGNIN_REFRESH, b'{"refreshToken":"ref/1"}'),
            ("logout", "ref/2", harness.SIGNIN_LOGOUT, b'{"everywhere":true,"refreshToken":"ref/2"}'),
        ]
        for op, secret, path, body in cases:
            with self.subTest(op=op):
                self.standin.clear_requests()
                outcome = self.call(op, secret)
                self.assertTrue(outcome.ok, outcome)
                [request] = self.standin.requests()
                self.assertEqual((request.scheme, request.host, request.port, request.method, request.target),
                                 ("https", harness.PLATFORM_HOST, 443, "POST", path))
                self.assertEqual(request.body, body)
                self.assertEqual(request.header("Content-Length"), str(len(body)))
                self.assertEqual(request.header("Content-Type"), "application/json")
                self.assertEqual(request.header("User-Agent"), "VelkaDesktop-Signin/0.1.0")
                self.assertEqual(request.header("Accept"), "*/*")
                self.assertIsNone(request.alpn, "no protocol is offered by ALPN")
                for absent in ("cookie", "accept-encoding", "expect", "transfer-encoding"):
                    self.assertNotIn(absent, request.header_names())
                if op == "mint-ticket":
                    self.assertEqual(request.header("Authorization"), "Bearer " + secret)
                else:
                    self.assertNotIn("authorization", request.header_names())

    def test_an_access_token_that_cannot_stand_in_a_header_is_never_sent(self):
        for token in ("line\nbreak", "carriage\rreturn", "del\x7fbyte", "bell\x07"):
            with self.subTest(token=repr(token)):
                self.standin.clear_requests()
                outcome = self.call("mint-ticket", token)
                self.assertEqual(outcome.error, "unavailable", outcome)
                self.assertEqual(self.standin.requests(), [])
        # A tab and bytes above 127 may stand in a header value.
        self.standin.clear_requests()
        outcome = self.call("mint-ticket", "tab\there\u00e9")
        self.assertTrue(outcome.ok, outcome)
        self.assertEqual(len(self.standin.requests(harness.SIGNIN_TICKET)), 1)


class StatusClasses(EndpointCase):
    def test_the_final_status_decides_before_the_body(self):
        good = {"ticket": TICKET16}
        cases = [
            (200, good, "ok"),
            (201, good, "ok"),
            (299, good, "ok"),
            (401, good, "unauthorized"),
            (403, good, "unauthorized"),
            (400, good, "unavailable"),
            (404, good, "unavailable"),
            (429, good, "unavailable"),
            (500, good, "unavailable"),
            (503, good, "unavailable"),
            (300, good, "unavailable"),  # a 3xx without Location is not followed
            (304, None, "unavailable"),
            (204, None, "bad-reply"),
        ]
        for status, body, expected in cases:
            with self.subTest(status=status):
                self.standin.queue(harness.SIGNIN_TICKET, json_reply(body, status=status))
                outcome = self.call("mint-ticket", "access-token-1")
                self.assertEqual("ok" if outcome.ok else outcome.error, expected, outcome)
                if expected == "ok":
                    self.assertEqual(outcome.value, TICKET16)

    def test_a_refusal_is_not_read_so_a_body_that_never_comes_does_not_hold_the_caller(self):
        for status, expected in ((401, "unauthorized"), (500, "unavailable")):
            with self.subTest(status=status):
                self.standin.queue(harness.SIGNIN_TICKET, Reply(status=status, body=b"x" * 100, hang_body=True))
                outcome = self.call("mint-ticket", "access-token-1")
                self.assertEqual(outcome.error, expected, outcome)
                self.assertLess(outcome.seconds, 4, outcome)


class ReplyBodies(EndpointCase):
    def test_a_2xx_body_must_be_exactly_one_json_value(self):
        ticket = b'{"ticket":"0123456789abcdef"}'
        cases = [
            (ticket, "ok"),
            (b" \r\n\t" + ticket + b"\n ", "ok"),
            (b"", "bad-reply"),
            (b"[" + ticket + b"]", "bad-reply"),
            (ticket + b" x", "bad-reply"),
            (ticket + b"{}", "bad-reply"),
            (ticket[:-1], "bad-reply"),
            (b"ticket=0123456789abcdef", "bad-reply"),
            (b"null", "bad-reply"),
            (b'{"ticket":"0123456789abcdef",}', "bad-reply"),
            (b'{"ticket":"\xff0123456789abcdef"}', "bad-reply"),
            (b"\xef\xbb\xbf" + ticket, "bad-reply"),  # a byte-order mark is no white space
            (b"\xef\xbb\xbf", "bad-reply"),
        ]
        for body, expected in cases:
            with self.subTest(body=body):
                self.standin.queue(harness.SIGNIN_TICKET, Reply(body=body, content_type="application/json"))
                outcome = self.call("mint-ticket", "access-token-1")
                self.assertEqual("ok" if outcome.ok else outcome.error, expected, outcome)

    def test_a_body_is_taken_as_sent_never_decoded(self):
        import gzip
        packed = gzip.compress(b'{"ticket":"0123456789abcdef"}')
        self.standin.queue(harness.SIGNIN_TICKET, Reply(body=packed, content_type="application/json",
                                                        headers=[("Content-Encoding", "gzip")]))
        self.assertEqual(self.call("mint-ticket", "access-token-1").error, "bad-reply")

    def test_mint_ticket_needs_a_string_of_at_least_16_bytes(self):
        cases = [
            ({"ticket": TICKET16}, TICKET16),
            ({"ticket": TICKET16 + "-longer", "other": [1, {"x": None}]}, TICKET16 + "-longer"),
            ({"ticket": "\u00e9" * 8}, "\u00e9" * 8),  # 8 two-byte characters: 16 bytes
            ({"ticket": TICKET16[:15]}, None),
            ({"ticket": 1234567890123456789}, None),
            ({"ticket": None}, None),
            ({"Ticket": TICKET16}, None),
            ({}, None),
            ("0123456789abcdef0", None),
        ]
        for body, ticket in cases:
            with self.subTest(body=body):
                self.standin.queue(harness.SIGNIN_TICKET, json_reply(body))
                outcome = self.call("mint-ticket", "access-token-1")
                if ticket is None:
                    self.assertEqual(outcome.error, "bad-reply", outcome)
                else:
                    self.assertEqual(outcome.value, ticket, outcome)

    def test_client_session_needs_a_user_id_and_two_strings(self):
        cases = [
            (SESSION, {"user_id": "user-7", "token": "acc-7", "refresh_token": "ref-7"}),
            ({"user": {"id": "u"}, "token": "", "refreshToken": ""}, {"user_id": "u", "token": "", "refresh_token": ""}),
            ({"user": {"id": 42}, "token": "a", "refreshToken": "r"}, None),
            ({"user": {"id": ""}, "token": "a", "refreshToken": "r"}, None),
            ({"user": "user-7", "token": "a", "refreshToken": "r"}, None),
            ({"user": {"id": "u"}, "refreshToken": "r"}, None),
            ({"user": {"id": "u"}, "token": "a", "refreshToken": None}, None),
            ([SESSION], None),
        ]
        for body, session in cases:
            with self.subTest(body=body):
                self.standin.queue(harness.SIGNIN_CLIENT_SESSION, json_reply(body))
                outcome = self.call("client-session", "ticket-0123456789")
                if session is None:
                    self.assertEqual(outcome.error, "bad-reply", outcome)
                else:
                    self.assertEqual(outcome.value, session, outcome)

    def test_refresh_session_needs_two_strings(self):
        cases = [
            (TOKENS, {"token": "acc-8", "refresh_token": "ref-8"}),
            ({"token": "", "refreshToken": ""}, {"token": "", "refresh_token": ""}),
            ({"token": "acc-8"}, None),
            ({"token": 8, "refreshToken": "ref-8"}, None),
            ({"tokens": TOKENS}, None),
        ]
        for body, tokens in cases:
            with self.subTest(body=body):
                self.standin.queue(harness.SIGNIN_REFRESH, json_reply(body))
                outcome = self.call("refresh", "refresh-token-1")
                if tokens is None:
                    self.assertEqual(outcome.error, "bad-reply", outcome)
                else:
                    self.assertEqual(outcome.value, tokens, outcome)


class Logout(EndpointCase):
    def test_its_outcome_changes_nothing_and_only_the_head_is_awaited(self):
        replies = [json_reply({"error": "x"}, status=500), Reply(status=401),
                   Reply(status=200, body=b"{" * 64, hang_body=True)]
        for reply in replies:
            with self.subTest(reply=reply):
                self.standin.queue(harness.SIGNIN_LOGOUT, reply)
                outcome = self.call("logout", "refresh-token-1")
                self.assertTrue(outcome.ok, outcome)
                self.assertLess(outcome.seconds, 4, outcome)
        self.standin.stop()
        outcome = self.call("logout", "refresh-token-1")
        self.assertTrue(outcome.ok, outcome)


if __name__ == "__main__":
    harness.main()
