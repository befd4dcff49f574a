# SPDX-License-Identifier: GPL-3.0-or-later
"""An aiosmtpd server for the report mail's interoperability test.

usage: aiosmtpd_server.py MODE OUTDIR USER PASSWORD [CERT KEY]
MODE is plain, starttls (STARTTLS required before AUTH) or ssl (implicit TLS).
Prints "READY <port>" once it listens on 127.0.0.1, then serves until stdin
closes. Each delivered message is saved as messageN.eml with its envelope in
messageN.json.
"""
import json
import os
import socket
import ssl
import sys

try:
    from aiosmtpd.controller import Controller
    from aiosmtpd.smtp import AuthResult, LoginPassword
except ImportError:
    print("NOAIOSMTPD", flush=True)
    sys.exit(3)


class Saver:
    def __init__(self, outdir):
        self.outdir = outdir
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.outdir, "message%d" % self.count)
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content)
        with open(base + ".json", "w") as f:
            json.dump({"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                       "tls": server.transport.get_extra_info("ssl_object") is not None}, f)
        return "250 Message accepted for delivery"


def authenticator(user, password):
    def check(server, session, envelope, mechanism, auth_data):
        if (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
                and auth_data.password == password.encode()):
            return AuthResult(success=True)
        # handled=False lets aiosmtpd send its own 535; anything else hangs the client.
        return AuthResult(success=False, handled=False)
    return check


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def main():
    mode, outdir, user, password = sys.argv[1:5]
    context = None
    if mode != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(sys.argv[5], sys.argv[6])
    kwargs = dict(authenticator=authenticator(user, password), auth_required=True)
    if mode == "starttls":
        kwargs.update(tls_context=context, require_starttls=True, auth_require_tls=True)
    elif mode == "ssl":
        kwargs.update(ssl_context=context, auth_require_tls=False)
    else:
        kwargs.update(auth_require_tls=False)
    port = free_port()
    controller = Controller(Saver(outdir), hostname="127.0.0.1", port=port, **kwargs)
    controller.start()
    print("READY %d" % port, flush=True)
    sys.stdin.read()
    controller.stop()


if __name__ == "__main__":
    main()
