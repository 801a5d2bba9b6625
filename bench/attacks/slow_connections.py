#!/usr/bin/env python3
"""Slow and idle connections against lingqi-server: the real program on a loopback port over a
fresh database, then either many keep-alive connections that go quiet after one request, or a
slowloris crowd that drips one header byte a second. Waits until the server has closed every
one of them (its request timeout is 120 s) while an honest client asks /health every second,
and reports how long the closing took and whether the server lived.

  slow_connections.py SERVER_EXE idle [--connections 20000] [--limit SECONDS]
  slow_connections.py SERVER_EXE slowloris [--connections 500] [--limit SECONDS]

The connections come from as many processes as the descriptor limit (ulimit -n) asks for; the
server holds as many as its own limit lets it, and accepts the rest as others close.
"""

import argparse
import multiprocessing
import os
import queue
import resource
import selectors
import shutil
import signal
import socket
import statistics
import sys
import tempfile
import time

from hostile_clients import Game, start

REQUEST = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
SLOW_HEADER = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: " + b"a" * 4096


def crowd(port, mode, count, limit, results):
    """One share of the connections, in a process of its own (each has its own descriptor
    limit): opens them, drips or idles, and puts the seconds each took to be closed by the
    server and the number left open on the queue."""
    selector = selectors.DefaultSelector()
    opened = {}  # socket -> [when it was opened, header bytes sent]
    closed_after = []
    for _ in range(count):
        sock = socket.socket()
        sock.connect(("127.0.0.1", port))
        sock.setblocking(False)
        if mode == "idle":
            sock.send(REQUEST)
        opened[sock] = [time.monotonic(), 0]
        selector.register(sock, selectors.EVENT_READ)
    deadline = time.monotonic() + limit
    next_drip = time.monotonic()
    while opened and time.monotonic() < deadline:
        for key, _ in selector.select(timeout=0.2):
            sock = key.fileobj
            try:
                data = sock.recv(65536)
            except ConnectionResetError:
                data = b""
            if not data:
                closed_after.append(time.monotonic() - opened.pop(sock)[0])
                selector.unregister(sock)
                sock.close()
        if mode == "slowloris" and time.monotonic() >= next_drip:
            next_drip += 1
            for sock, state in opened.items():
                try:
                    sock.send(SLOW_HEADER[state[1]:state[1] + 1])
                    state[1] += 1
                except OSError:
                    pass
    results.put((closed_after, len(opened)))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("mode", choices=["idle", "slowloris"])
    parser.add_argument("--connections", type=int)
    parser.add_argument("--limit", type=float, default=300, help="seconds to wait at most")
    args = parser.parse_args()
    count = args.connections or (20000 if args.mode == "idle" else 500)
    share = resource.getrlimit(resource.RLIMIT_NOFILE)[0] - 100
    workers = -(-count // share)

    folder = tempfile.mkdtemp(prefix="lingqi-slow-")
    process, port = start(
        [args.server, "--port", "0", "--database", os.path.join(folder, "game.db"), "--threads",
         "4"], folder, "server")
    results = multiprocessing.Queue()
    crowds = []
    for i in range(workers):
        mine = count // workers + (i < count % workers)
        crowds.append(multiprocessing.Process(
            target=crowd, args=(port, args.mode, mine, args.limit, results)))
        crowds[-1].start()
    print(f"{count} {args.mode} connections from {workers} processes", flush=True)

    honest = []
    gathered = []
    begun = time.monotonic()
    while len(gathered) < workers and time.monotonic() < begun + args.limit + 30:
        try:
            gathered.append(results.get(timeout=1))
        except queue.Empty:
            pass
        if process.poll() is not None:
            break
        honest.append(Game(port).healthy())
    status = process.poll()
    alive = status is None and Game(port).healthy()
    for c in crowds:
        c.terminate()
    closed_after = [s for result in gathered for s in result[0]]
    still_open = count - len(closed_after)
    print(f"closed by the server: {len(closed_after)} of {count}; not closed: {still_open}")
    if closed_after:
        print(f"seconds to the close: median {statistics.median(closed_after):.1f}, "
              f"min {min(closed_after):.1f}, max {max(closed_after):.1f}")
    print(f"honest /health checks: {sum(honest)} of {len(honest)} answered 200")
    if alive:
        process.send_signal(signal.SIGTERM)
        status = process.wait()
        print(f"server alive at the end; exit status after SIGTERM {status}")
    else:
        status = process.wait() if status is None else status
        print(f"server DEAD: exit status {status}"
              + (f" (signal {-status})" if status < 0 else ""))
    with open(os.path.join(folder, "server.err"), errors="replace") as log:
        lines = [line for line in log.read().splitlines() if "GET /health" not in line]
    reports = [line for line in lines
               if "runtime error" in line or "Sanitizer" in line or "terminate" in line]
    print(f"sanitizer or terminate reports in the server's log: {len(reports)}")
    if reports or not alive:
        print("\n".join((reports or lines)[-15:]))
    if alive:
        shutil.rmtree(folder, ignore_errors=True)
    else:
        print(f"the server's log is kept in {folder}")
    sys.exit(0 if alive and still_open == 0 else 1)


if __name__ == "__main__":
    main()
