#!/usr/bin/env python3
"""Load for the fault runs: creates customers and reads them back through one
HTTP address for a fixed time, from several threads, and records every reply.

    load.py URL SECONDS THREADS OUT_DIR [EVENTS_FILE]

Runs for SECONDS at most, or until the file OUT_DIR/stop appears (so a fault
script can end the load a while after its last step). Writes OUT_DIR/created.tsv (id and name of every create answered 201) and
prints what was served, the errors grouped into outage windows, and, for each
event line "EPOCH_SECONDS text" in EVENTS_FILE whose text starts with "back:",
how long after it requests succeeded again. Request loops are bounded by
SECONDS; every request has a timeout, so a hang shows up as errors."""

import http.client
import json
import os
import sys
import threading
import time
import urllib.parse

url = urllib.parse.urlsplit(sys.argv[1])
seconds = float(sys.argv[2])
threads = int(sys.argv[3])
out_dir = sys.argv[4]
events_file = sys.argv[5] if len(sys.argv) > 5 else None
TIMEOUT = 10.0
run = os.environ.get("KEZ_LOAD_TAG", "load-%d" % int(time.time()))

lock = threading.Lock()
records = []  # (start, end, kind, ok, detail)
created = []  # (id, name)


def request(conn, method, path, body=None):
    headers = {"Connection": "keep-alive"}
    if body is not None:
        headers["Content-Type"] = "application/x-www-form-urlencoded"
    conn.request(method, path, body=body, headers=headers)
    reply = conn.getresponse()
    return reply.status, reply.read()


def worker(n):
    conn = None
    mine = []  # ids this thread created, to read back
    i = 0
    deadline = start + seconds
    stop_file = os.path.join(out_dir, "stop")
    while time.time() < deadline and not os.path.exists(stop_file):
        i += 1
        if conn is None:
            conn = http.client.HTTPConnection(url.hostname, url.port, timeout=TIMEOUT)
        t0 = time.time()
        # Two reads for each create; a read asks for one of this thread's records.
        if i % 3 == 1 or not mine:
            kind = "create"
            name = "%s-t%d-%d" % (run, n, i)
            body = urllib.parse.urlencode({"name": name, "notes": "fault run"})
            path, method = "/api/v1/customers", "POST"
        else:
            kind = "read"
            want = mine[(i * 7919) % len(mine)]
            path, method, body = "/api/v1/customers/%d" % want[0], "GET", None
        ok, detail = False, ""
        try:
            status, data = request(conn, method, path, body)
            if kind == "create" and status == 201:
                cid = json.loads(data)["id"]
                mine.append((cid, name))
                with lock:
                    created.append((cid, name))
                ok = True
            elif kind == "read" and status == 200:
                ok = json.loads(data).get("name") == want[1]
                detail = "" if ok else "read: wrong record"
            else:
                # The error text tells a lost connection from a refused statement.
                text = data[:70].decode("utf-8", "replace").replace("\n", " ")
                detail = "%s: HTTP %d %s" % (kind, status, text)
        except Exception as e:  # connection refused, reset, timeout
            detail = "%s: %s" % (kind, type(e).__name__)
            try:
                conn.close()
            except Exception:
                pass
            conn = None
        t1 = time.time()
        with lock:
            records.append((t0, t1, kind, ok, detail))
        if not ok:
            time.sleep(0.05)  # a failing back end is not hammered in a tight loop


pool = [threading.Thread(target=worker, args=(n,)) for n in range(threads)]
start = time.time()
for t in pool:
    t.start()
# Whoever injects faults waits for this file, so its timeline matches ours.
open(os.path.join(out_dir, "started"), "w").close()
for t in pool:
    t.join()
end = time.time()

with open(os.path.join(out_dir, "created.tsv"), "w") as f:
    for cid, name in created:
        f.write("%d\t%s\n" % (cid, name))

records.sort()
ok = [r for r in records if r[3]]
bad = [r for r in records if not r[3]]
print("load: %.0f s, %d threads, %d requests: %d served (%d creates answered 201), %d errors"
      % (end - start, threads, len(records), len(ok), len(created), len(bad)))
lat = sorted(r[1] - r[0] for r in ok)
if lat:
    print("load: served latency p50 %.1f ms, p99 %.1f ms, max %.0f ms"
          % (lat[len(lat) // 2] * 1e3, lat[int(len(lat) * 0.99)] * 1e3, lat[-1] * 1e3))

# Errors that follow one another within a second form one outage window.
windows = []
for r in bad:
    if windows and r[0] - windows[-1][1] < 1.0:
        w = windows[-1]
        w[1] = max(w[1], r[1])
        w[2] += 1
        w[3][r[4]] = w[3].get(r[4], 0) + 1
    else:
        windows.append([r[0], r[1], 1, {r[4]: 1}])
for w in windows:
    kinds = ", ".join("%s x%d" % kv for kv in sorted(w[3].items(), key=lambda kv: -kv[1]))
    print("load: errors from %6.1f s to %6.1f s (%.1f s): %d (%s)"
          % (w[0] - start, w[1] - start, w[1] - w[0], w[2], kinds))
if not windows:
    print("load: no errors")

if events_file and os.path.exists(events_file):
    for line in open(events_file):
        stamp, _, text = line.strip().partition(" ")
        at = float(stamp)
        note = ""
        if text.startswith("back:"):
            after = [r[1] for r in ok if r[0] >= at]
            note = ("; served again %.2f s later" % (min(after) - at)) if after else "; never served again"
        print("event: %6.1f s %s%s" % (at - start, text, note))
