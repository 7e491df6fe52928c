"""Loopback SMTP server for the tests of the mail client and the notice task (aiosmtpd).

Listens on 127.0.0.1 on a port of the system's choosing, prints that port on
a line of its own once it accepts connections, and stops when its standard
input closes. Every message it accepts is written to --dir as NNNN.eml (the
bytes received) and NNNN.json (envelope, session and the message as Python's
email parser reads it). With --hold FILE the server, on receiving a message,
creates FILE.receiving and keeps its reply back for as long as FILE exists
(at most ten seconds). With --refusal TEXT a refused login is answered with
TEXT; --auth-plain-ok offers login without TLS.
"""

import argparse
import asyncio
import json
import logging
import os
import ssl
import sys
import warnings
from email import policy
from email.parser import BytesParser

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


class Recorder:
    def __init__(self, folder, hold):
        self.folder = folder
        self.hold = hold
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        if self.hold:
            open(self.hold + ".receiving", "w").close()
            for _ in range(500):
                if not os.path.exists(self.hold):
                    break
                await asyncio.sleep(0.02)
        message = BytesParser(policy=policy.default).parsebytes(envelope.content)
        if "[stall]" in str(message.get("Subject", "")):
            await asyncio.sleep(5)
        self.count += 1
        base = os.path.join(self.folder, "%04d" % self.count)
        headers = {}
        defects = [str(d) for d in message.defects]
        for name, value in message.items():
            headers[name] = str(value)
            defects += [str(d) for d in getattr(value, "defects", [])]
        record = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": server.transport.get_extra_info("ssl_object") is not None,
            "login": session.auth_data.login.decode() if session.authenticated else None,
            "headers": headers,
            "subject": str(message.get("Subject", "")),
            "from_name": message["From"].addresses[0].display_name if message["From"] else "",
            "from_addr": message["From"].addresses[0].addr_spec if message["From"] else "",
            "to_addrs": [a.addr_spec for a in message["To"].addresses] if message["To"] else [],
            "to_names": [a.display_name for a in message["To"].addresses] if message["To"] else [],
            "date_ok": message["Date"] is not None and message["Date"].datetime is not None,
            "content_type": message.get_content_type(),
            "charset": message.get_content_charset(),
            "body": message.get_content().replace("\r\n", "\n"),
            "defects": defects,
        }
        with open(base + ".eml.tmp", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        os.replace(base + ".eml.tmp", base + ".eml")
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(record, f, ensure_ascii=False)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"


def make_authenticator(user, password, refusal):
    def authenticator(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword)
              and auth_data.login.decode() == user
              and auth_data.password.decode() == password)
        return AuthResult(success=ok, handled=False, auth_data=auth_data,
                          message=None if ok else refusal)
    return authenticator


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--tls", choices=["none", "starttls", "implicit"], default="none")
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--user")
    parser.add_argument("--password", default="")
    parser.add_argument("--auth-plain-ok", action="store_true",
                        help="offer AUTH without TLS")
    parser.add_argument("--hold")
    parser.add_argument("--refusal", help="reply to a refused login")
    args = parser.parse_args()
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)  # refused sessions are expected
    warnings.simplefilter("ignore")  # a login offered without TLS is wanted by some tests

    context = None
    if args.tls != "none":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)

    handler = Recorder(args.dir, args.hold)
    options = {
        "hostname": "qv-test-smtp",
        "auth_require_tls": not args.auth_plain_ok and args.tls != "implicit",
    }
    if args.tls == "starttls":
        options.update(tls_context=context, require_starttls=True)
    if args.user:
        options.update(authenticator=make_authenticator(args.user, args.password, args.refusal),
                       auth_required=True)

    loop = asyncio.get_running_loop()
    server = await loop.create_server(
        lambda: SMTP(handler, **options), "127.0.0.1", 0,
        ssl=context if args.tls == "implicit" else None)
    print(server.sockets[0].getsockname()[1], flush=True)
    await loop.run_in_executor(None, sys.stdin.read)  # until the test closes our input
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
