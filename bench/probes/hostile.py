#!/usr/bin/env python3
"""Hostile-input probes against a running kez server over the benchmark
office (bench/dataset): each prints one line of figures; nothing asserts.
Run by bench/probes/run, which starts the release server and the database.
  hostile.py PORT DB_DIR DB_NAME [probe ...]   (all probes when none named)
Traffic goes to 127.0.0.1 only; every loop is bounded in count and time."""
import http.client
import json
import socket
import subprocess
import sys
import threading
import time

PORT = int(sys.argv[1])
DB_DIR, DB_NAME = sys.argv[2], sys.argv[3]
# The pages' own origin as the server sees it (the Host these requests carry).
ORIGIN = f"http://127.0.0.1:{PORT}"


def call(method, path, body=None, headers=None, timeout=120):
    c = http.client.HTTPConnection("127.0.0.1", PORT, timeout=timeout)
    h = dict(headers or {})
    if isinstance(body, str):
        body = body.encode()
    c.request(method, path, body=body, headers=h)
    r = c.getresponse()
    data = r.read()
    c.close()
    return r.status, dict(r.getheaders()), data


def sql(query):
    out = subprocess.run(["scripts/db", "sql", DB_DIR, DB_NAME, "-N", "-e", query],
                         capture_output=True, text=True, check=True)
    return out.stdout.strip()


def server_rss_mib():
    pid = open("/tmp/kez-probe-server.pid").read().strip()
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1]) / 1024
    return 0.0


def timed(fn):
    t = time.monotonic()
    out = fn()
    return out, time.monotonic() - t


def probe_json_keys():
    for n in (80_000, 160_000, 320_000):
        body = "{" + ",".join(f'"k{i}":1' for i in range(n)) + "}"
        (status, _, _), took = timed(lambda: call("PUT", "/api/v1/customers/1", body,
                                                 {"Content-Type": "application/json"}))
        print(f"json_keys: {n} keys ({len(body) / 1e6:.1f} MB): {status} in {took:.3f} s")
    # A 64 MiB body announced: refused before it is read.
    s = socket.create_connection(("127.0.0.1", PORT))
    s.sendall(b"PUT /api/v1/customers/1 HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
              b"Content-Length: 67108864\r\n\r\n")
    t = time.monotonic()
    reply = s.recv(200).split(b"\r\n")[0].decode()
    print(f"json_keys: 64 MiB body: '{reply}' after {time.monotonic() - t:.3f} s, 0 bytes sent; "
          f"server RSS {server_rss_mib():.0f} MiB")
    s.close()


def probe_writes_through_get():
    before = int(sql("SELECT COUNT(*) FROM countries"))
    wrote = {}
    for site, n in (("cross-site", 6), ("same-site", 11)):
        for i in range(n):
            call("GET", f"/countries/add?name=probe-{site}-{i}",
                 headers={"Sec-Fetch-Site": site, "Sec-Fetch-Mode": "no-cors"})
        wrote[site] = int(sql(f"SELECT COUNT(*) FROM countries WHERE name LIKE 'probe-{site}-%'"))
    posts = 0
    for i in range(11):
        status, _, _ = call("POST", "/countries/add", f"name=probe-post-{i}",
                            {"Content-Type": "application/x-www-form-urlencoded", "Sec-Fetch-Site": "same-site",
                             "Origin": f"http://localhost:{PORT + 1}"})
        posts += status < 300
    print(f"writes_through_get: cross-site GET wrote {wrote['cross-site']} of 6, same-site GET wrote "
          f"{wrote['same-site']} of 11, same-site POST wrote {posts} of 11 "
          f"(countries {before} -> {sql('SELECT COUNT(*) FROM countries')})")


def parallel(n, fn):
    out = [None] * n
    threads = [threading.Thread(target=lambda i=i: out.__setitem__(i, fn(i))) for i in range(n)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return out


def probe_races():
    doc = int(sql("SELECT MIN(id) FROM documents WHERE type = 'quote'"))
    ref = sql(f"SELECT kez_reference FROM documents WHERE id = {doc}")
    before = int(sql(f"SELECT COUNT(*) FROM documents WHERE kez_reference = '{ref}'"))
    trials_dup = 0
    for _ in range(10):
        parallel(2, lambda i: call("POST", f"/document_desk/revise/{doc}", "",
                                   {"Origin": ORIGIN, "Content-Type": "application/x-www-form-urlencoded"}))
    statuses = parallel(10, lambda i: call("POST", f"/document_desk/revise/{doc}", "",
                                           {"Origin": ORIGIN,
                                            "Content-Type": "application/x-www-form-urlencoded"})[0])
    made = int(sql(f"SELECT COUNT(*) FROM documents WHERE kez_reference = '{ref}'")) - before
    distinct = sql(f"SELECT COUNT(DISTINCT revision) = COUNT(*) FROM documents WHERE kez_reference = '{ref}'")
    print(f"races: 10 x 2 then 10 parallel revisions of {ref}: {made} documents made, statuses "
          f"{sorted(set(statuses))}, revision numbers all distinct: {distinct == '1'}")
    # 25 adds with 25 renumbering edits of one document at once.
    d = int(sql("SELECT id FROM documents WHERE type = 'quote' ORDER BY id DESC LIMIT 1"))
    sql(f"DELETE FROM line_items WHERE document_id = {d}")
    ids = []
    for i in range(25):
        call("POST", "/line_items/ajax_add", f"document_id={d}&title=seed{i}",
             {"Content-Type": "application/x-www-form-urlencoded", "Origin": ORIGIN})
    ids = sql(f"SELECT id FROM line_items WHERE document_id = {d} ORDER BY id").split()
    if len(ids) < 25:
        print(f"races: only {len(ids)} of 25 seed lines were added; skipped")
        return

    def work(i):
        if i % 2 == 0:
            return call("POST", "/line_items/ajax_add", f"document_id={d}&title=added",
                        {"Content-Type": "application/x-www-form-urlencoded", "Origin": ORIGIN})[0]
        j = i // 2
        return call("POST", "/line_items/ajax_edit",
                    f"id={ids[j]}&document_id={d}&title=moved&item_number={26 + j}",
                    {"Content-Type": "application/x-www-form-urlencoded", "Origin": ORIGIN})[0]
    parallel(50, work)
    total = sql(f"SELECT COUNT(*) FROM line_items WHERE document_id = {d}")
    distinct = sql(f"SELECT COUNT(DISTINCT item_number) FROM line_items WHERE document_id = {d}")
    print(f"races: 25 adds + 25 renumberings at once: {distinct} distinct item numbers for {total} items")


def probe_lost_update():
    status, headers, body = call("GET", "/api/v1/customers/1")
    etag = headers.get("ETag", "")
    page = call("GET", "/customers/1/edit")[2].decode()
    marker = 'name="version" value="'
    version = page[page.find(marker) + len(marker):][:16]
    first = json.loads(body)
    first["notes"] = "first editor"
    s1 = call("PUT", "/customers/1", json.dumps({**first, "version": version}),
              {"Content-Type": "application/json", "Origin": ORIGIN})[0]
    second = json.loads(body)
    second["trading_name"] = "second editor"
    s2, _, reply = call("PUT", "/customers/1", json.dumps({**second, "version": version}),
                        {"Content-Type": "application/json", "Origin": ORIGIN})
    kept = sql("SELECT notes FROM customers WHERE id = 1")
    s3 = call("PUT", "/api/v1/customers/1", json.dumps(second),
              {"Content-Type": "application/json", "If-Match": etag})[0]
    print(f"lost_update: two page edits from one version: first {s1}, second {s2} "
          f"(first's notes kept: {kept == 'first editor'}); API PUT with the stale ETag: {s3}")


def probe_slow_exports():
    socks = []
    for _ in range(16):
        s = socket.create_connection(("127.0.0.1", PORT))
        s.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 4096)
        s.sendall(b"GET /export/enquiries.csv HTTP/1.1\r\nHost: x\r\n\r\n")
        socks.append(s)
    time.sleep(2)
    (status, _, _), took = timed(lambda: call("GET", "/api/v1/customers/1"))
    print(f"slow_exports: 16 exports never read; a database request answered {status} in {took:.2f} s")
    for s in socks:
        s.close()


def probe_slow_uploads():
    socks = []
    head = (b"POST /attachments/add HTTP/1.1\r\nHost: x\r\nContent-Type: multipart/form-data; boundary=b\r\n"
            b"Origin: " + ORIGIN.encode() + b"\r\nContent-Length: 10000000\r\n\r\n--b\r\n"
            b"Content-Disposition: form-data; name=\"file\"; filename=\"slow.txt\"\r\n\r\n")
    for _ in range(40):
        s = socket.create_connection(("127.0.0.1", PORT))
        s.sendall(head)
        socks.append(s)
    stop = threading.Event()

    def trickle():  # 1.5 KB/s each: above the 1 KiB/s floor
        while not stop.is_set():
            for s in socks:
                try:
                    s.sendall(b"x" * 150)
                except OSError:
                    pass
            time.sleep(0.1)
    t = threading.Thread(target=trickle)
    t.start()
    time.sleep(15)  # past the rate's grace period
    (status, _, _), took = timed(lambda: call("GET", "/customers", timeout=90))
    (status2, _, _), took2 = timed(lambda: call("GET", "/api/v1/customers/1", timeout=90))
    stop.set()
    t.join()
    for s in socks:
        s.close()
    print(f"slow_uploads: 40 uploads at 1.5 KB/s for 15 s; a page answered {status} in {took:.2f} s, "
          f"a record {status2} in {took2:.2f} s")


def probe_unread_bodies():
    rss = server_rss_mib()
    t = time.monotonic()
    replies = []
    for _ in range(32):
        s = socket.create_connection(("127.0.0.1", PORT))
        s.sendall(b"PATCH /api/v1/customers/1 HTTP/1.1\r\nHost: x\r\nContent-Length: 67108864\r\n\r\n")
        replies.append(s.recv(100).split(b"\r\n")[0].decode())
        s.close()
    print(f"unread_bodies: 32 x 64 MiB announced to a 405 route: {sorted(set(replies))} in "
          f"{time.monotonic() - t:.2f} s, 0 body bytes sent; RSS {rss:.0f} -> {server_rss_mib():.0f} MiB")


def probe_hostile_fields():
    values = ["\xff", "a" * 300, "a" * 70000, "x\x00y", "%ZZ", "-1", "1e309", "9999999999999", "' OR 1=1 --"]
    raw = [b"\xff\xfe", b"\xc0\xaf", b"\xed\xa0\x80"]
    targets = [("POST", "/api/v1/customers", "name"), ("PUT", "/api/v1/customers/1", "name"),
               ("POST", "/api/v1/products", "title"), ("POST", "/api/v1/countries", "name"),
               ("PUT", "/api/v1/enquiries/1", "title"), ("POST", "/api/v1/addresses", "address"),
               ("PUT", "/api/v1/line-items/1", "title")]
    counts = {}
    failures = []
    sent = 0
    for method, path, field in targets:
        for v in values:
            body = json.dumps({field: v, "principle_id": 1, "customer_id": 1, "user_id": 1, "document_id": 1})
            s, _, reply = call(method, path, body, {"Content-Type": "application/json"})
            counts[s] = counts.get(s, 0) + 1
            sent += 1
            if s == 500:
                failures.append(f"{method} {path} {field}={v[:12]!r}: {reply[:90]!r}")
        for b in raw:
            body = b'{"' + field.encode() + b'":"' + b + b'","principle_id":1,"customer_id":1,"user_id":1}'
            s, _, reply = call(method, path, body, {"Content-Type": "application/json"})
            counts[s] = counts.get(s, 0) + 1
            sent += 1
            if s == 500:
                failures.append(f"{method} {path} {field}={b!r}: {reply[:90]!r}")
    for path in ("/countries/add", "/statuses/add"):
        for b in [b"name=%FF%FE", b"name=" + b"a" * 300, b"name=%C0%AF"]:
            s = call("POST", path, b, {"Content-Type": "application/x-www-form-urlencoded", "Origin": ORIGIN})[0]
            counts[s] = counts.get(s, 0) + 1
            sent += 1
    print(f"hostile_fields: {sent} values, replies by status {dict(sorted(counts.items()))}, "
          f"500s: {counts.get(500, 0)}")
    for f in failures:
        print(f"hostile_fields:   500 for {f}")


PROBES = {"json_keys": probe_json_keys, "writes_through_get": probe_writes_through_get, "races": probe_races,
          "lost_update": probe_lost_update, "slow_exports": probe_slow_exports,
          "slow_uploads": probe_slow_uploads, "unread_bodies": probe_unread_bodies,
          "hostile_fields": probe_hostile_fields}

for name in sys.argv[4:] or PROBES:
    try:
        PROBES[name]()
    except Exception as e:  # a probe that breaks says so and the others still run
        print(f"{name}: probe failed: {e!r}")
    sys.stdout.flush()
