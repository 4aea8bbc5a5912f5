#!/usr/bin/env python3
"""Restarts under load: how many requests fail while kez-server is restarted.

Runs the server twice over one database, each time under a steady load of
readers and writers on keep-alive connections (as a reverse proxy keeps
them), restarting it several times the way `systemctl restart` does (SIGTERM,
wait for the old process to end, start the new one):

  bound     the server binds PORT itself, as without socket activation;
  activated the listening socket is opened here and handed to each new
            process (LISTEN_FDS, as systemd's kez.socket does), so it
            outlives every restart.

A reader retries a GET once when a reused connection closed before any
reply (as nginx and HTTP clients do for idempotent requests); a writer's
POST is never retried. Prints, per mode, the requests sent and the errors
seen by kind.

  bench/restart.py SERVER_BINARY DB_PORT DB_USER DB_PASSWORD DB_NAME
"""
import http.client
import os
import signal
import socket
import sys
import threading
import time

SERVER, DB_PORT, DB_USER, DB_PASSWORD, DB_NAME = sys.argv[1:6]
ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CLIENTS = int(os.environ.get("RESTART_CLIENTS", "8"))
RESTARTS = int(os.environ.get("RESTART_COUNT", "5"))
GAP = float(os.environ.get("RESTART_GAP", "3"))


def server_env(port):
    env = {k: v for k, v in os.environ.items() if not k.startswith(("LISTEN_", "DB_"))}
    env.update(DB_HOST="127.0.0.1", DB_PORT=DB_PORT, DB_USER=DB_USER, DB_PASSWORD=DB_PASSWORD,
               DB_NAME=DB_NAME, PORT=str(port), ASAN_OPTIONS="detect_leaks=0", ACCESS_LOG="0")
    return env


def spawn(port, listener, log):
    """Starts one server process; with `listener`, hands it over as fd 3."""
    env = server_env(port)
    pid = os.fork()
    if pid == 0:
        os.chdir(ROOT)
        fd = os.open(log, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o600)
        os.dup2(fd, 2)
        os.dup2(fd, 1)
        if listener is not None:
            os.dup2(listener.fileno(), 3)
            os.set_inheritable(3, True)
            env["LISTEN_FDS"] = "1"
            env["LISTEN_PID"] = str(os.getpid())
        os.execve(SERVER, [SERVER], env)
    return pid


def wait_ready(port, timeout=30):
    end = time.time() + timeout
    while time.time() < end:
        try:
            c = http.client.HTTPConnection("127.0.0.1", port, timeout=2)
            c.request("GET", "/api/v1/health")
            if c.getresponse().status == 200:
                return True
        except OSError:
            time.sleep(0.05)
    return False


class Load:
    def __init__(self, port):
        self.port = port
        self.stop = False
        self.lock = threading.Lock()
        self.sent = 0
        self.errors = {}

    def error(self, kind):
        with self.lock:
            self.errors[kind] = self.errors.get(kind, 0) + 1

    def client(self, n):
        conn = None
        i = 0
        while not self.stop:
            i += 1
            write = i % 4 == 0
            method, path = ("POST", "/api/v1/customers") if write else ("GET", "/api/v1/customers")
            body = ('{"name":"Restart load %d-%d","country_id":1}' % (n, i)) if write else None
            for attempt in (1, 2):
                reused = conn is not None
                try:
                    if conn is None:
                        conn = http.client.HTTPConnection("127.0.0.1", self.port, timeout=30)
                    conn.request(method, path, body=body, headers={"Content-Type": "application/json"})
                    status = conn.getresponse()
                    status.read()
                    if status.getheader("Connection", "").lower() == "close":
                        conn.close()
                        conn = None
                    with self.lock:
                        self.sent += 1
                    if status.status >= 500:
                        self.error("%s %d" % (method, status.status))
                    break
                except (http.client.RemoteDisconnected, ConnectionResetError, BrokenPipeError) as e:
                    conn = None
                    if reused and method == "GET" and attempt == 1:
                        continue  # a closed keep-alive connection: retried once, as proxies do
                    with self.lock:
                        self.sent += 1
                    self.error("%s %s" % (method, type(e).__name__))
                    break
                except OSError as e:
                    conn = None
                    with self.lock:
                        self.sent += 1
                    self.error("%s %s" % (method, type(e).__name__))
                    time.sleep(0.05)
                    break


def run(mode):
    sock = socket.socket()
    sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    sock.bind(("127.0.0.1", 0))
    port = sock.getsockname()[1]
    listener = None
    if mode == "activated":
        sock.listen(4096)
        listener = sock
    else:
        sock.close()
    log = "/tmp/kez-restart-%s.log" % mode
    if os.path.exists(log):
        os.unlink(log)
    pid = spawn(port, listener, log)
    if not wait_ready(port):
        sys.exit("server did not start; see " + log)
    load = Load(port)
    threads = [threading.Thread(target=load.client, args=(n,)) for n in range(CLIENTS)]
    for t in threads:
        t.start()
    time.sleep(GAP)
    started = time.time()
    for _ in range(RESTARTS):
        os.kill(pid, signal.SIGTERM)
        os.waitpid(pid, 0)
        pid = spawn(port, listener, log)
        time.sleep(GAP)
    load.stop = True
    for t in threads:
        t.join()
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    if listener is not None:
        listener.close()
    errors = sum(load.errors.values())
    kinds = ", ".join("%s: %d" % kv for kv in sorted(load.errors.items())) or "none"
    print("%-10s %3d restarts in %5.1f s  %7d requests  %5d errors  (%s)" %
          (mode, RESTARTS, time.time() - started, load.sent, errors, kinds))


if __name__ == "__main__":
    print("%d clients (3 reads : 1 write, keep-alive), a restart every %.0f s" % (CLIENTS, GAP))
    for m in ("bound", "activated"):
        run(m)
