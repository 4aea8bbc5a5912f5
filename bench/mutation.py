#!/usr/bin/env python3
"""Mutation test over the socket: sends thousands of mutated requests to a kez
server and checks that each is answered with a status (or the connection
closed), that the process stays alive, that its memory settles back, and that
no header injected into a request comes back in a reply. Prints figures.

Run it through bench/mutation, which builds the server and starts a database;
or point it at a running server with --port (and --pid to watch its memory).
"""

import argparse
import os
import random
import re
import select
import signal
import socket
import subprocess
import sys
import threading
import time
from collections import Counter, defaultdict
from concurrent.futures import ThreadPoolExecutor

MARKER = b"x-kez-injected"  # header name injected into requests; must never come back


# --------------------------------------------------------------------------
# Valid requests of several kinds; mutations start from these.

def request(method, target, headers=(), body=b"", close=True):
    lines = [f"{method} {target} HTTP/1.1".encode(), b"Host: localhost"]
    lines += [h if isinstance(h, bytes) else h.encode() for h in headers]
    if body or method in ("POST", "PUT"):
        lines.append(b"Content-Length: %d" % len(body))
    if close:
        lines.append(b"Connection: close")
    return b"\r\n".join(lines) + b"\r\n\r\n" + body


def multipart(fields, files, boundary=b"kezBoundary7MA4YWxk"):
    out = b""
    for name, value in fields:
        out += b"--" + boundary + b'\r\nContent-Disposition: form-data; name="' + name + b'"\r\n\r\n' + value + b"\r\n"
    for name, filename, ctype, content in files:
        out += (b"--" + boundary + b'\r\nContent-Disposition: form-data; name="' + name + b'"; filename="' +
                filename + b'"\r\nContent-Type: ' + ctype + b"\r\n\r\n" + content + b"\r\n")
    return out + b"--" + boundary + b"--\r\n", boundary


def base_requests():
    upload, boundary = multipart([(b"principle_id", b"1"), (b"name", b"Price list"), (b"description", b"2024")],
                                 [(b"file", b"prices.txt", b"text/plain", b"pump 12.50\nvalve 3.10\n" * 20)])
    mp = [f"Content-Type: multipart/form-data; boundary={boundary.decode()}"]
    form = ["Content-Type: application/x-www-form-urlencoded"]
    js = ["Content-Type: application/json"]
    return {
        "health": request("GET", "/api/v1/health"),
        "api-list": request("GET", "/api/v1/customers?page=1&q=acme", ["Accept: application/json"]),
        "page": request("GET", "/customers/1", ["Accept: text/html", "Cookie: a=b"]),
        "redirect": request("GET", "/api/v1//customers/./1/?x=1"),
        "static": request("GET", "/static/app.css", ["If-None-Match: \"x\"", "Range: bytes=0-10"]),
        "json-create": request("POST", "/api/v1/countries", js, b'{"name":"Mutatia"}'),
        "json-update": request("PUT", "/api/v1/enquiries/1/status", js, b'{"status_id":2}'),
        "form-post": request("POST", "/countries/add", form, b"name=Formland+%C3%A9&x=1"),
        "form-ajax": request("POST", "/line_items/ajax_add", form,
                             b"document_id=1&title=Pump&quantity=2&description=x&has_price=1&net_price=12.50"),
        "multipart": request("POST", "/api/v1/attachments", mp, upload),
        "chunked-json": chunk(request("POST", "/api/v1/countries", js, b'{"name":"Chunkia"}'), 5),
        "delete": request("DELETE", "/api/v1/customers/999999"),
    }


def split_request(data):
    head, _, body = data.partition(b"\r\n\r\n")
    lines = head.split(b"\r\n")
    return lines[0], lines[1:], body


def join_request(start, headers, body):
    return b"\r\n".join([start] + headers) + b"\r\n\r\n" + body


def chunk(data, size, ext=b"", trailer=b""):
    start, headers, body = split_request(data)
    headers = [h for h in headers if not h.lower().startswith(b"content-length:")]
    headers.append(b"Transfer-Encoding: chunked")
    out = b""
    for i in range(0, len(body), max(size, 1)):
        piece = body[i:i + max(size, 1)]
        out += b"%x" % len(piece) + ext + b"\r\n" + piece + b"\r\n"
    out += b"0\r\n" + trailer + b"\r\n"
    return join_request(start, headers, out)


# --------------------------------------------------------------------------
# Mutations: each returns (bytes, flags). Flags: "bad_framing" when a 2xx would
# mean the server accepted framing HTTP/1.1 forbids; "smuggle" when a second,
# hidden request must not be answered; "injected" when a marker header was
# put somewhere in the request.

TOKENS = [b"\r\n", b"\n", b"\r", b":", b" ", b"\t", b"\x00", b"%", b"%00", b"%0d%0a", b"\xff", b"chunked", b"0\r\n\r\n",
          b";", b"=", b"&", b'"', b"--", b"{", b"}", b"\\", b"../", b"\x7f", b"A" * 300]


def m_bytes(rng, data):
    b = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        b[rng.randrange(len(b))] = rng.randrange(256)
    return bytes(b), set()


def m_insert(rng, data):
    for _ in range(rng.randint(1, 4)):
        i = rng.randrange(len(data) + 1)
        data = data[:i] + rng.choice(TOKENS) + data[i:]
    return data, set()


def m_delete(rng, data):
    i = rng.randrange(len(data))
    return data[:i] + data[i + rng.randint(1, 40):], set()


def m_truncate(rng, data):
    return data[:rng.randrange(1, len(data))], set()


def m_content_length(rng, data):
    start, headers, body = split_request(data)
    headers = [h for h in headers if not h.lower().startswith((b"content-length:", b"transfer-encoding:"))]
    value = rng.choice([b"-1", b"0", b"99999999999999999999", b"18446744073709551616", b"1e3", b" 12 ", b"0x10",
                        b"", b"+5", str(len(body) + rng.randint(1, 50)).encode(), str(max(len(body) - 3, 0)).encode(),
                        b"%d, %d" % (len(body), len(body) + 1), b"%d,%d" % (len(body), len(body))])
    headers.append(b"Content-Length: " + value)
    if rng.random() < 0.3:
        headers.append(b"Content-Length: %d" % (len(body) + rng.choice([0, 1])))
    return join_request(start, headers, body), set()


def m_duplicate(rng, data):
    start, headers, body = split_request(data)
    h = rng.choice(headers)
    headers = headers + [h] * rng.choice([1, 2, 10, 200])
    return join_request(start, headers, body), set()


def m_oversized(rng, data):
    start, headers, body = split_request(data)
    kind = rng.choice(["value", "name", "many", "target"])
    size = rng.choice([8 << 10, 60 << 10, 65534, 70 << 10, 200 << 10])
    if kind == "value":
        headers.append(b"X-Big: " + b"v" * size)
    elif kind == "name":
        headers.append(b"X" * size + b": 1")
    elif kind == "many":
        headers += [b"X-H%d: %d" % (i, i) for i in range(rng.choice([100, 1000, 5000]))]
    else:
        method, target, version = (start.split(b" ") + [b"", b""])[:3]
        start = method + b" " + target + b"?pad=" + b"p" * size + b" " + version
    return join_request(start, headers, body), set()


def m_inject(rng, data):
    start, headers, body = split_request(data)
    line = MARKER + b": 1"
    raw = rng.choice([b"\r\n" + line, b"\n" + line, b"\r" + line, b"\r\n\t" + line, b"\x00\r\n" + line])
    encoded = rng.choice([b"%0d%0a" + line.replace(b" ", b"%20"), b"%0a" + line.replace(b" ", b"%20"),
                          b"%0D%0A" + line.replace(b":", b"%3A").replace(b" ", b"%20")])
    where = rng.choice(["header", "query", "path", "body", "cookie"])
    method, target, version = (start.split(b" ") + [b"", b""])[:3]
    if where == "header":
        headers.append(b"X-Note: a" + raw)
    elif where == "cookie":
        headers.append(b"Cookie: s=" + encoded)
    elif where == "query":
        start = method + b" " + target + (b"&" if b"?" in target else b"?") + b"q=" + encoded + b" " + version
    elif where == "path":
        path, _, query = target.partition(b"?")
        # "/./" makes the path unclean, so the reply is a redirect that names it.
        start = method + b" " + path + rng.choice([b"/./", b"/"]) + encoded + (b"?" + query if query else b"") + b" " + version
    else:
        # Into the first value of the body: form field, JSON string, multipart value or file name.
        for pattern in (rb"=([^&]*)", rb'"([^"]*)"\s*}', rb'filename="([^"]*)"', rb"\r\n\r\n([^\r]*)"):
            m = re.search(pattern, body)
            if m:
                payload = rng.choice([encoded, raw, b"\\r\\n" + line])
                body = body[:m.end(1)] + payload + body[m.end(1):]
                headers = [h for h in headers if not h.lower().startswith(b"content-length:")]
                if not any(h.lower().startswith(b"transfer-encoding:") for h in headers):
                    headers.append(b"Content-Length: %d" % len(body))
                break
    return join_request(start, headers, body), {"injected"}


def m_chunked(rng, data):
    start, headers, body = split_request(data)
    if any(h.lower().startswith(b"transfer-encoding:") for h in headers):
        # Already chunked: start again from its plain form.
        headers = [h for h in headers if not h.lower().startswith(b"transfer-encoding:")]
        body = b'{"name":"Chunkia"}'
    flags = set()
    kind = rng.choice(["sizes", "hex", "ext", "trailer", "unterminated", "te"])
    size = rng.choice([1, 3, 7, 64, 4096])
    if kind == "sizes":
        out = chunk(join_request(start, headers, body), size)
    elif kind == "hex":
        out = chunk(join_request(start, headers, body), size)
        s, h, b = split_request(out)
        bad = rng.choice([b"fffffffffffffffff", b"-1", b"0x5", b"g", b"", b" 5", b"5 ", b"00000000000000000005"])
        out = join_request(s, h, re.sub(rb"^[0-9a-f]+", bad, b, count=1))
    elif kind == "ext":
        ext = rng.choice([b";a=b", b";" + b"e" * rng.choice([100, 8000, 70000]), b';q="' + b"x" * 5000 + b'"',
                          b"; bad ext", b';q="\\"'])
        out = chunk(join_request(start, headers, body), size, ext=ext)
    elif kind == "trailer":
        n = rng.choice([10, 8000, 65534, 65535, 70000])
        trailer = rng.choice([b"X-T: " + b"a" * n + b"\r\n", (b"X-T%d: 1\r\n" * 1) * 1, b"".join(
            b"X-T%d: %s\r\n" % (i, b"b" * 50) for i in range(rng.choice([10, 1000]))), b"Bad trailer\r\n"])
        out = chunk(join_request(start, headers, body), size, trailer=trailer)
    elif kind == "unterminated":
        out = chunk(join_request(start, headers, body), size)
        out = out[:-rng.choice([2, 5, 7])]
    else:
        te = rng.choice([b"chunked, identity", b"xchunked", b"identity", b"chunked\x00", b"Chunked", b"chunked, chunked",
                         b"gzip", b"chunked;q=1", b" chunked"])
        out = chunk(join_request(start, headers, body), size)
        s, h, b = split_request(out)
        h = [x for x in h if not x.lower().startswith(b"transfer-encoding:")] + [b"Transfer-Encoding: " + te]
        with_length = rng.random() < 0.5
        if with_length:
            h.append(b"Content-Length: %d" % len(b))
        out = join_request(s, h, b)
        # Blanks around a field value are optional white space, so " chunked" is plain chunked;
        # a Content-Length beside any Transfer-Encoding is refused as well.
        if te.strip(b" \t").lower() != b"chunked" or with_length:
            flags.add("bad_framing")
    return out, flags


def m_start_line(rng, data):
    start, headers, body = split_request(data)
    method, target, version = (start.split(b" ") + [b"", b""])[:3]
    kind = rng.choice(["method", "version", "target", "spaces"])
    if kind == "method":
        method = rng.choice([b"get", b"GETT", b"PATCH", b"OPTIONS", b"TRACE", b"CONNECT", b"BREW", b"G\x00T", b"", b"X" * 300])
    elif kind == "version":
        version = rng.choice([b"HTTP/1.0", b"HTTP/2.0", b"HTTP/1.1x", b"http/1.1", b"HTTP/9.9", b"", b"HTTP/1"])
    elif kind == "target":
        target = rng.choice([b"*", b"http://evil.example/api/v1/health", b"//api/v1/health", b"/%zz", b"/%",
                             b"/api/v1/customers/%00", b"/\xff\xfe", b"/..%2f..%2fetc%2fpasswd", b"/api/v1/customers/-1",
                             b"/api/v1/customers/99999999999999999999", b"/api/v1/customers/1%20OR%201=1", b"?x=1",
                             b"/documents/pdf/0", b"/attachments_files/..%2f..%2fetc%2fpasswd", b"/pdf/..%2f..%2f"])
    else:
        return method + b"  " + target + b" " + version + b"\r\n" + b"\r\n".join(headers) + b"\r\n\r\n" + body, set()
    return join_request(method + b" " + target + b" " + version, headers, body), set()


def m_smuggle(rng, data):
    hidden = b"GET /api/v1/health?smuggled=1 HTTP/1.1\r\nHost: localhost\r\n\r\n"
    te = rng.choice([b"chunked, identity", b"xchunked", b"identity", b"chunked , x", b"gzip"])
    body = b"0\r\n\r\n" + hidden
    return (b"POST /api/v1/nope HTTP/1.1\r\nHost: localhost\r\nContent-Length: %d\r\nTransfer-Encoding: %s\r\n\r\n%s"
            % (len(body), te, body)), {"smuggle", "bad_framing"}


MUTATIONS = {
    "bytes": m_bytes, "insert": m_insert, "delete": m_delete, "truncate": m_truncate,
    "content-length": m_content_length, "duplicate": m_duplicate, "oversized": m_oversized,
    "crlf-inject": m_inject, "chunked": m_chunked, "start-line": m_start_line, "smuggle": m_smuggle,
}


# --------------------------------------------------------------------------
# Talking to the server.

def parse_responses(data):
    """The complete responses in data: list of (status, [(name, value)], raw head).
    Also returns True when the bytes do not look like HTTP responses at all."""
    try:
        return _parse_responses(data)
    except ValueError:  # a length or chunk size that is not a number
        return [], True


def _parse_responses(data):
    out = []
    pos = 0
    while pos < len(data):
        end = data.find(b"\r\n\r\n", pos)
        if end < 0:
            break
        head = data[pos:end]
        lines = head.split(b"\r\n")
        m = re.match(rb"HTTP/1\.[01] (\d{3})", lines[0])
        if not m:
            return out, True
        status = int(m.group(1))
        fields = []
        for line in lines[1:]:
            name, _, value = line.partition(b":")
            fields.append((name.strip().lower(), value.strip()))
        pos = end + 4
        if 100 <= status < 200:
            continue
        te = [v for n, v in fields if n == b"transfer-encoding"]
        cl = [v for n, v in fields if n == b"content-length"]
        if status in (204, 304):
            length = 0
        elif te and te[-1].lower().endswith(b"chunked"):
            length = None
            p = pos
            while True:
                e = data.find(b"\r\n", p)
                if e < 0:
                    return out, False
                size = int(data[p:e].split(b";")[0] or b"0", 16)
                p = e + 2 + size + 2
                if size == 0:
                    break
            if p > len(data):
                return out, False
            out.append((status, fields, head))
            pos = p
            continue
        elif cl:
            length = int(cl[0])
        else:
            length = len(data) - pos  # until close
        if pos + length > len(data):
            break
        out.append((status, fields, head))
        pos += length
    return out, False


class Result:
    def __init__(self):
        self.outcome = None  # "2xx".."5xx", "closed", "reset", "hung"
        self.responses = []
        self.malformed = False
        self.echoed = False


def exchange(addr, data, head_only=False, wait_reply=2.0, wait_close=5.0):
    r = Result()
    got = b""
    closed = reset = False
    try:
        s = socket.create_connection(addr, timeout=5)
    except OSError:
        r.outcome = "refused"
        return r
    s.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    try:
        try:
            s.sendall(data)
        except (BrokenPipeError, ConnectionResetError):
            pass
        deadline = time.time() + wait_reply
        half_closed = False
        while True:
            left = deadline - time.time()
            if left <= 0:
                if half_closed:
                    break
                # Nothing more is coming from us: a server waiting for more
                # of a body, or for the next request, now sees the end.
                try:
                    s.shutdown(socket.SHUT_WR)
                except OSError:
                    pass
                half_closed = True
                deadline = time.time() + wait_close
                continue
            ready, _, _ = select.select([s], [], [], left)
            if not ready:
                continue
            try:
                piece = s.recv(65536)
            except ConnectionResetError:
                reset = True
                break
            if not piece:
                closed = True
                break
            got += piece
            responses, bad = parse_responses(got)
            if bad:
                break
            if responses and not half_closed:
                # A reply is in; whatever else comes (a pipelined reply) comes soon.
                deadline = min(deadline, time.time() + 0.3)
    finally:
        s.close()
    r.responses, r.malformed = parse_responses(got)
    if got and not r.responses and not re.match(rb"HTTP/1\.[01] \d{3}", got[:12]):
        r.malformed = True
    for _, fields, head in r.responses:
        if any(n == MARKER for n, _ in fields) or (b"\n" + MARKER) in head.lower():
            r.echoed = True
    if r.responses:
        r.outcome = "%dxx" % (r.responses[0][0] // 100)
    elif reset:
        r.outcome = "reset"
    elif closed:
        r.outcome = "closed"
    else:
        r.outcome = "hung"
    return r


# --------------------------------------------------------------------------
# The server under test.

def rss_kb(pid, field="VmRSS"):
    try:
        with open(f"/proc/{pid}/status") as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
    except OSError:
        return None
    return None


def alive(pid):
    if pid is None:
        return True
    try:
        os.kill(pid, 0)
    except OSError:
        return False
    try:
        with open(f"/proc/{pid}/stat") as f:
            return f.read().split(") ")[1][0] != "Z"
    except OSError:
        return False


class Server:
    """A server we started (restarted after a crash) or one given by --port/--pid."""

    def __init__(self, args):
        self.args = args
        self.proc = None
        self.pid = args.pid
        self.port = args.port
        self.deaths = 0
        self.log = None

    def start(self):
        if self.args.port and not self.args.binary:
            return
        env = dict(os.environ, PORT=str(self.port))
        self.log = open(self.args.log, "ab")
        self.proc = subprocess.Popen([self.args.binary], cwd=self.args.workdir, env=env,
                                     stdout=self.log, stderr=self.log)
        self.pid = self.proc.pid
        for _ in range(200):
            if exchange(("127.0.0.1", self.port), request("GET", "/api/v1/health"), wait_reply=1).outcome == "2xx":
                return
            time.sleep(0.05)
        raise SystemExit("mutation: the server did not start; see " + self.args.log)

    def check_alive(self):
        if self.proc is not None:
            if self.proc.poll() is None:
                return True
            self.deaths += 1
            self.start()
            return False
        return alive(self.pid)

    def stop(self):
        if self.proc is not None and self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)
            try:
                self.proc.wait(5)
            except subprocess.TimeoutExpired:
                self.proc.kill()


# --------------------------------------------------------------------------

def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--cases", type=int, default=5000)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--threads", type=int, default=16)
    ap.add_argument("--port", type=int, help="port of the server")
    ap.add_argument("--pid", type=int, help="process id of a running server, to watch its memory")
    ap.add_argument("--binary", help="start this server binary (restarted if it dies)")
    ap.add_argument("--workdir", default=".", help="working directory for the started server")
    ap.add_argument("--log", default="/dev/null", help="the started server's log")
    ap.add_argument("--save", help="directory to save the requests that broke a check")
    args = ap.parse_args()
    if not args.port:
        ap.error("--port is required")

    server = Server(args)
    server.start()
    addr = ("127.0.0.1", args.port)
    bases = base_requests()
    rng = random.Random(args.seed)

    # Warm up with valid requests so pools and caches are in place before the baseline.
    warm = Counter()
    for _ in range(3):
        for name, data in bases.items():
            warm[(name, exchange(addr, data).outcome)] += 1
    time.sleep(1)
    rss_start = rss_kb(server.pid) if server.pid else None

    cases = []
    names = list(MUTATIONS)
    for i in range(args.cases):
        kind = names[i % len(names)]
        base = rng.choice(list(bases))
        data, flags = MUTATIONS[kind](random.Random(rng.random()), bases[base])
        cases.append((i, kind, base, data, flags))

    by_kind = defaultdict(Counter)
    problems = []
    lock = threading.Lock()
    smuggled = 0
    sent_bytes = 0
    peak_rss = rss_start or 0
    rss_settled = None
    started = time.time()

    def run(case):
        nonlocal smuggled, sent_bytes, peak_rss
        i, kind, base, data, flags = case
        r = exchange(addr, data)
        with lock:
            sent_bytes += len(data)
            by_kind[kind][r.outcome] += 1
            if server.pid:
                peak_rss = max(peak_rss, rss_kb(server.pid) or 0)
            why = []
            if r.malformed:
                why.append("reply is not HTTP")
            if r.echoed:
                why.append("injected header echoed")
            if r.outcome == "hung":
                why.append("no reply and not closed after the client finished")
            if "bad_framing" in flags and r.outcome == "2xx":
                why.append("framing HTTP/1.1 forbids answered 2xx")
            if "smuggle" in flags and len(r.responses) > 1:
                smuggled += 1
                why.append("hidden request answered")
            if r.outcome == "refused":
                why.append("connection refused")
            if why:
                problems.append((i, kind, base, why, data))

    with ThreadPoolExecutor(args.threads) as pool:
        for start in range(0, len(cases), 200):
            list(pool.map(run, cases[start:start + 200]))
            if not server.check_alive():
                problems.append((start, "process", "-", ["server died during cases %d..%d" % (start, start + 199)], b""))
            # The first concurrent batches give each worker thread its heap and the allocator its
            # working set; growth is judged from there, so only memory that keeps growing counts.
            if start == 1000 and server.pid:
                rss_settled = rss_kb(server.pid)
    elapsed = time.time() - started

    time.sleep(3)
    health = exchange(addr, request("GET", "/api/v1/health"))
    is_alive = server.check_alive()
    rss_end = rss_kb(server.pid) if server.pid else None

    outcomes = ["2xx", "3xx", "4xx", "5xx", "closed", "reset", "hung", "refused"]
    print(f"mutation test: {args.cases} cases, seed {args.seed}, {args.threads} connections at a time, "
          f"{elapsed:.1f} s ({args.cases / elapsed:.0f} cases/s, {sent_bytes / 1e6:.1f} MB sent)")
    print()
    print(f"{'mutation':15}" + "".join(f"{o:>8}" for o in outcomes))
    total = Counter()
    for kind in names:
        c = by_kind[kind]
        total.update(c)
        print(f"{kind:15}" + "".join(f"{c[o]:>8}" for o in outcomes))
    print(f"{'all':15}" + "".join(f"{total[o]:>8}" for o in outcomes))
    print()
    print(f"warm-up replies: " + ", ".join(f"{n} {o}" for (n, o), k in sorted(warm.items()) if k))
    print(f"server alive after: {'yes' if is_alive else 'NO'}; deaths during the run: {server.deaths}; "
          f"health check after: {health.outcome}")
    if rss_start and rss_end:
        base = rss_settled or rss_start
        growth = (rss_end - base) / base * 100
        print(f"RSS: {rss_start / 1024:.1f} MB at start, {base / 1024:.1f} MB after the first 1,200 cases, "
              f"{peak_rss / 1024:.1f} MB peak, {rss_end / 1024:.1f} MB after ({growth:+.1f} % from the first 1,200)")
    else:
        growth = 0
        print("RSS: not watched (no --pid)")
    echoed = sum(1 for p in problems if "injected header echoed" in p[3])
    print(f"injected headers echoed: {echoed}; hidden requests answered: {smuggled}")
    if args.save and problems:
        os.makedirs(args.save, exist_ok=True)
        for i, kind, base, why, data in problems:
            if data:
                with open(os.path.join(args.save, f"case-{i}-{kind}-{base}"), "wb") as f:
                    f.write(data)
    by_reason = Counter((w, k) for _, k, _, why, _ in problems for w in why)
    for (w, k), n in sorted(by_reason.items()):
        print(f"  {n} x {w} ({k})")
    failed = (not is_alive or server.deaths or health.outcome != "2xx" or problems or
              (rss_start and rss_end and growth > 10))
    print("result:", "FAILED" if failed else "passed")
    server.stop()
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
