#!/usr/bin/env python3
"""An SMTP relay on 127.0.0.1 for the mail tests: STARTTLS (unless --plain) and AUTH with one
account; every mail it accepts is written to the output folder as mail-N.txt (the envelope's
sender and recipients, a blank line, the content), every AUTH attempt to auth.log. Prints
"port N" once it listens and serves until it is terminated."""

import argparse
import os
import signal
import socket
import ssl
import threading
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Keeper:
    def __init__(self, folder):
        self.folder = folder
        self.count = 0

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        path = os.path.join(self.folder, "mail-%d.txt" % self.count)
        with open(path + ".part", "wb") as out:
            out.write(("from %s\n" % envelope.mail_from).encode())
            out.write(("to %s\n\n" % ",".join(envelope.rcpt_tos)).encode())
            out.write(envelope.original_content)
        os.rename(path + ".part", path)
        return "250 OK"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--user", required=True)
    parser.add_argument("--password", required=True)
    parser.add_argument("--out", required=True)
    parser.add_argument("--plain", action="store_true")
    args = parser.parse_args()

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == args.user.encode()
              and auth_data.password == args.password.encode())
        with open(os.path.join(args.out, "auth.log"), "a") as log:
            log.write("%s %s tls=%s\n" % (mechanism, "ok" if ok else "refused",
                                          session.ssl is not None))
        return AuthResult(success=ok, handled=False)

    context = None
    if not args.plain:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.cert, args.key)
    port = free_port()
    controller = Controller(Keeper(args.out), hostname="127.0.0.1", port=port,
                            server_hostname="localhost", tls_context=context,
                            require_starttls=not args.plain, authenticator=authenticate,
                            auth_required=True, auth_require_tls=not args.plain)
    controller.start()
    print("port %d" % port, flush=True)
    stop = threading.Event()
    signal.signal(signal.SIGTERM, lambda *_: stop.set())
    try:
        while not stop.wait(0.1):
            pass
    finally:
        controller.stop()


if __name__ == "__main__":
    main()
