# SPDX-License-Identifier: GPL-3.0-or-later
"""The demo's mail server: aiosmtpd on 127.0.0.1, plain SMTP with AUTH.

usage: smtp_server.py PORT OUTDIR USER PASSWORD
Accepts AUTH PLAIN/LOGIN with the given user and password only, and saves
every delivered message as OUTDIR/messageN.eml (the raw bytes as received).
Writes OUTDIR/ready once it listens; serves until SIGTERM or SIGINT.
"""
import os
import signal
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


class Saver:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.outdir, "message%d.eml" % self.count)
        with open(path + ".part", "wb") as f:
            f.write(envelope.original_content)
        # The demo waits for the file: it must never see half a message.
        os.replace(path + ".part", path)
        print("saved %s from %s to %s" % (path, envelope.mail_from, ", ".join(envelope.rcpt_tos)), flush=True)
        return "250 Message accepted for delivery"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
                and auth_data.password == password.encode()):
            return AuthResult(success=True)
        print("refused AUTH %s for %r" % (mechanism, getattr(auth_data, "login", b"")), flush=True)
        # handled=False lets aiosmtpd answer 535 itself.
        return AuthResult(success=False, handled=False)
    return check


def main():
    port, outdir, user, password = sys.argv[1:5]
    controller = Controller(Saver(outdir), hostname="127.0.0.1", port=int(port),
                            authenticator=authenticator(user, password), auth_required=True,
                            auth_require_tls=False)
    controller.start()
    with open(os.path.join(outdir, "ready"), "w") as f:
        f.write(port)
    print("listening on 127.0.0.1:%s" % port, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    signal.signal(signal.SIGINT, lambda *_: stop.set())
    stop.wait()
    controller.stop()


if __name__ == "__main__":
    main()
