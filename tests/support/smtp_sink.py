#!/usr/bin/python3
"""A real SMTP server for the tests: listens on 127.0.0.1 on a free port,
writes the port to --port-file once it accepts, and saves each message it
takes into --dir as N.eml (the bytes as received) and N.json (the envelope,
the decoded headers and each MIME part's type, file name and size; a PDF
part's bytes also go to N-K.pdf). With --refuse "550 ..." it answers every
RCPT with that reply instead. Runs until SIGTERM or SIGINT."""

import argparse
import asyncio
import email
import email.policy
import json
import os
import signal

from aiosmtpd.smtp import SMTP


class Sink:
    def __init__(self, folder, refuse):
        self.folder = folder
        self.refuse = refuse
        self.count = 0

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if self.refuse:
            return self.refuse
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        n = self.count
        base = os.path.join(self.folder, str(n))
        with open(base + ".eml", "wb") as f:
            f.write(envelope.original_content or envelope.content)
        msg = email.message_from_bytes(envelope.original_content or envelope.content,
                                       policy=email.policy.default)
        parts = []
        for k, part in enumerate(msg.walk()):
            if part.is_multipart():
                continue
            payload = part.get_payload(decode=True) or b""
            entry = {"content_type": part.get_content_type(),
                     "file_name": part.get_filename() or "", "size": len(payload)}
            if part.get_content_type() == "application/pdf":
                entry["path"] = "%s-%d.pdf" % (base, k)
                with open(entry["path"], "wb") as f:
                    f.write(payload)
            elif part.get_content_maintype() == "text":
                entry["text"] = part.get_content().replace("\r\n", "\n")
            parts.append(entry)
        summary = {"mail_from": envelope.mail_from, "rcpt_tos": envelope.rcpt_tos,
                   "from": str(msg.get("From", "")), "to": str(msg.get("To", "")),
                   "cc": str(msg.get("Cc", "")), "subject": str(msg.get("Subject", "")),
                   "parts": parts}
        with open(base + ".json.tmp", "w", encoding="utf-8") as f:
            json.dump(summary, f)
        os.replace(base + ".json.tmp", base + ".json")
        return "250 Message accepted"


async def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--dir", required=True)
    parser.add_argument("--port-file", required=True)
    parser.add_argument("--refuse", default="")
    args = parser.parse_args()
    loop = asyncio.get_running_loop()
    handler = Sink(args.dir, args.refuse)
    server = await loop.create_server(lambda: SMTP(handler, hostname="sink.test"), "127.0.0.1", 0)
    port = server.sockets[0].getsockname()[1]
    with open(args.port_file + ".tmp", "w") as f:
        f.write(str(port))
    os.replace(args.port_file + ".tmp", args.port_file)
    stop = asyncio.Event()
    for sig in (signal.SIGTERM, signal.SIGINT):
        loop.add_signal_handler(sig, stop.set)
    await stop.wait()
    server.close()


if __name__ == "__main__":
    asyncio.run(main())
