#!/usr/bin/env python3
"""Hostile clients against the real lingqi-server and lingqi-world: starts both on free loopback
ports over a fresh database, sets up a few players through the game's own routes, then runs a
quick, bounded form of each attack a hostile player has tried and prints one line per attack:
what it sent, what the servers did, and PASS when the attack failed or FAIL when it worked.

  hostile_clients.py SERVER_EXE WORLD_EXE

Exits with 1 when any attack worked. The slow and idle connections have a script of their own
(slow_connections.py); the client's roster of figures is covered by the realtime tests.
"""

import http.client
import json
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time

ENTER, MOVE, LEAVE, TOKEN = 0, 1, 2, 4
REALM, CITY = "灵界", "主城"
INT_MAX = 2147483647
failures = []


def report(number, sent, happened, passed):
    print(f"[{number}] {'PASS' if passed else 'FAIL'}: {sent} -> {happened}", flush=True)
    if not passed:
        failures.append(number)


# --- processes ---------------------------------------------------------------------------------

def start(command, folder, name):
    err = open(os.path.join(folder, name + ".err"), "w")
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=err, text=True)
    banner = process.stdout.readline()
    if "listening on" not in banner:
        raise RuntimeError(f"{name} did not start: {banner!r}")
    return process, int(banner.rsplit(":", 1)[1])


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")


# --- the game server ---------------------------------------------------------------------------

class Game:
    def __init__(self, port):
        self.port = port

    def connection(self, source="127.0.0.1"):
        return http.client.HTTPConnection("127.0.0.1", self.port, timeout=10,
                                          source_address=(source, 0))

    def call(self, method, path, body=None, token=None, source="127.0.0.1", connection=None):
        own = connection is None
        connection = connection or self.connection(source)
        headers = {"Content-Type": "application/json"}
        if token:
            headers["Authorization"] = "Bearer " + token
        data = None if body is None else json.dumps(body).encode()
        connection.request(method, path, body=data, headers=headers)
        reply = connection.getresponse()
        text = reply.read().decode("utf-8", "replace")
        if own:
            connection.close()
        try:
            return json.loads(text)
        except ValueError:
            return {"code": reply.status, "msg": text}

    def healthy(self):
        try:
            connection = self.connection()
            connection.request("GET", "/health")
            ok = connection.getresponse().status == 200
            connection.close()
            return ok
        except OSError:
            return False

    def login(self, username, password, source):
        return self.call("POST", "/login", {"username": username, "password": password},
                         source=source)

    # A player with a character of the lowest rolls, registered and logged in from an address of
    # its own so that the per-address limits the attacks meet are untouched.
    def player(self, username, nickname, source):
        self.call("POST", "/register", {"username": username, "password": "secret1",
                                        "confirmPassword": "secret1"}, source=source)
        token = self.login(username, "secret1", source)["token"]
        if nickname:
            made = self.call("POST", "/system/user/editGame", lowest_roll(nickname), token)
            if made.get("code") != 200:
                raise RuntimeError(f"character {nickname} not made: {made}")
        return token


def lowest_roll(nickname):
    return {"nickName": nickname, "tz": "凡体", "hp": 30, "mp": 30, "dc1": 1, "dc2": 5,
            "mc1": 1, "mc2": 5, "ac": 1, "mac": 1}


def raw_exchange(port, data, wait=3.0):
    """Sends raw bytes, reads until the server closes or the wait ends; returns what came back
    and whether the connection was closed."""
    sock = socket.create_connection(("127.0.0.1", port), timeout=wait)
    try:
        sock.sendall(data)
    except OSError:
        pass
    received, closed = b"", False
    deadline = time.monotonic() + wait
    try:
        while time.monotonic() < deadline:
            sock.settimeout(max(0.01, deadline - time.monotonic()))
            chunk = sock.recv(65536)
            if not chunk:
                closed = True
                break
            received += chunk
    except socket.timeout:
        pass
    except OSError:
        closed = True
    sock.close()
    return received, closed


def statuses(received):
    return [line.split()[1] for line in received.decode("latin-1").split("\r\n")
            if line.startswith("HTTP/1.")]


# --- the world server --------------------------------------------------------------------------

def varint(n):
    out = bytearray()
    while True:
        byte = n & 0x7F
        n >>= 7
        if n:
            out.append(byte | 0x80)
        else:
            out.append(byte)
            return bytes(out)


def frame(kind, world, payload):
    """A frame as the client writes it: varint length, then Message {1: msgType, 2: map, 4: msg}."""
    body = b""
    if kind:
        body += b"\x08" + varint(kind)
    world = world.encode()
    if world:
        body += b"\x12" + varint(len(world)) + world
    payload = payload if isinstance(payload, bytes) else payload.encode()
    if payload:
        body += b"\x22" + varint(len(payload)) + payload
    return varint(len(body)) + body


def read_varint(data, at):
    value, shift = 0, 0
    while True:
        if at >= len(data):
            return None, at
        byte = data[at]
        at += 1
        value |= (byte & 0x7F) << shift
        shift += 7
        if not byte & 0x80:
            return value, at


def parse(body):
    message = {"type": 0, "map": "", "msg": ""}
    at = 0
    while at < len(body):
        key, at = read_varint(body, at)
        field, wire = key >> 3, key & 7
        if wire == 0:
            value, at = read_varint(body, at)
            if field == 1:
                message["type"] = value
        elif wire == 2:
            size, at = read_varint(body, at)
            value = body[at:at + size].decode("utf-8", "replace")
            at += size
            message[{2: "map", 3: "func", 4: "msg"}.get(field, "other")] = value
        else:
            break
    return message


class WorldClient:
    """A world connection whose own thread reads and keeps every message with its arrival time,
    so that it never stalls the server."""

    def __init__(self, port):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=10)
        self.messages = []
        self.closed_at = None
        self.opened_at = time.monotonic()
        self.lock = threading.Condition()
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        pending = b""
        while True:
            try:
                chunk = self.sock.recv(65536)
            except socket.timeout:
                continue
            except OSError:
                chunk = b""
            if not chunk:
                with self.lock:
                    self.closed_at = time.monotonic()
                    self.lock.notify_all()
                return
            pending += chunk
            while True:
                size, at = read_varint(pending, 0)
                if size is None or at + size > len(pending):
                    break
                message = parse(pending[at:at + size])
                pending = pending[at + size:]
                message["at"] = time.monotonic()
                with self.lock:
                    self.messages.append(message)
                    self.lock.notify_all()

    def send(self, kind, world, payload):
        self.sock.sendall(frame(kind, world, payload))

    def enter(self, token, nickname, world=REALM):
        self.send(TOKEN, "", token)
        self.send(ENTER, world, nickname)

    def wait(self, condition, timeout=5.0):
        deadline = time.monotonic() + timeout
        with self.lock:
            while not condition(self):
                left = deadline - time.monotonic()
                if left <= 0:
                    return False
                self.lock.wait(left)
            return True

    def since(self, start, kind=None):
        with self.lock:
            return [m for m in self.messages if m["at"] >= start
                    and (kind is None or m["type"] == kind)]

    def listed(self, nickname, start=0):
        return any(entry.get("nickName") == nickname
                   for m in self.since(start, ENTER) for entry in json.loads(m["msg"] or "[]"))

    def moved(self, prefix, start=0):
        return [m for m in self.since(start, MOVE) if m["msg"].startswith(prefix)]

    def close(self):
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


def movement(nickname, x, width=0):
    """A movement text: the name and four numbers, the last padded with zeros to width bytes."""
    text = f"{nickname},{x},{x},{x},{x}."
    return text + "0" * max(1, width - len(text.encode()))


# --- the attacks -------------------------------------------------------------------------------

def attack_1(game):
    trailer = b"X-Pad: " + b"a" * (65535 - 9) + b"\r\n"
    request = (b"POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked\r\n"
               b"Content-Type: application/json\r\n\r\n2\r\n{}\r\n0\r\n" + trailer + b"\r\n")
    received, closed = raw_exchange(game.port, request)
    codes = statuses(received)
    alive = game.healthy()
    report(1, f"chunked POST with a {len(trailer)}-byte trailer",
           f"replies {codes or 'none'}, {'closed' if closed else 'left open'}, "
           f"server {'alive' if alive else 'DEAD'}",
           alive and closed and len(codes) == 1 and codes[0].startswith("4"))


def attack_3(game):
    pipelined = b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"
    cases = [
        ("POST with Transfer-Encoding: chunked, identity",
         b"POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked, identity\r\n"
         b"\r\n0\r\n\r\n"),
        ("GET with Transfer-Encoding: chunked, identity",
         b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: chunked, identity\r\n"
         b"\r\n0\r\n\r\n"),
        ("POST with Transfer-Encoding: identity, chunked",
         b"POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nTransfer-Encoding: identity, chunked\r\n"
         b"\r\n0\r\n\r\n"),
        ("Content-Length beside Transfer-Encoding",
         b"POST /login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 5\r\n"
         b"Transfer-Encoding: chunked\r\n\r\n0\r\n\r\n"),
        ("an obs-folded header line",
         b"GET /health HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Folded: a\r\n b\r\n\r\n"),
    ]
    for name, request in cases:
        received, closed = raw_exchange(game.port, request + pipelined)
        codes = statuses(received)
        report(3, f"{name}, then a pipelined GET /health",
               f"replies {codes or 'none'}, {'closed' if closed else 'left open'}",
               codes == ["400"] and closed)


def attack_4(game):
    token = game.player("wrapper", "折算者", "127.0.0.10")
    time.sleep(0.7)  # the server's ticks are 0.05 s here: 14 of them, more than the 100 needed
    game.call("POST", "/system/user/offUpLine", {}, token)
    broke = game.call("POST", "/system/user/sumExp", {"level": 2, "levelName": "炼气二阶"}, token)
    before = game.call("GET", "/getGameInfo", token=token)["user"]
    # The body, and one whose raises sum to 2^32 plus the points held, so that a sum
    # in 32 bits would wrap to exactly what the character may spend.
    wrapped = before["dc1"] + 2**32 + before["allowPoint"] - (INT_MAX - before["hp"]) - (
        INT_MAX - before["mp"])
    for body in ({"hp": INT_MAX, "mp": INT_MAX, "dc1": 89, "allowPoint": 0},
                 {"hp": INT_MAX, "mp": INT_MAX, "dc1": wrapped, "allowPoint": 0}):
        added = game.call("POST", "/system/user/addPoint", body, token)
        after = game.call("GET", "/getGameInfo", token=token)["user"]
        unchanged = (after["hp"], after["mp"]) == (before["hp"], before["mp"])
        report(4, f"after a breakthrough ({broke.get('msg')}, {before.get('allowPoint')} points) "
                  f"addPoint {json.dumps(body)}",
               f"\"{added.get('msg')}\", hp/mp {before['hp']}/{before['mp']} -> "
               f"{after['hp']}/{after['mp']}",
               added.get("code") != 200 and unchanged and before.get("allowPoint") == 5)
    item = {"itemId": "30101", "dc1": INT_MAX, "dc2": INT_MAX}
    inserted = game.call("POST", "/system/my/insertItem", item, token)
    report(4, f"insertItem {json.dumps(item)}", f"\"{inserted.get('msg')}\"",
           inserted.get("code") != 200)


def attack_5(game):
    token = game.player("hoarder", "囤积者", "127.0.0.11")
    robe = game.call("POST", "/system/my/insertItem", {"itemId": "30209"}, token)
    report(5, "insertItem 万界道袍 (30209, a last-map template) for a level-1 character",
           f"\"{robe.get('msg')}\"", robe.get("code") != 200)
    connection = game.connection()
    replies = [game.call("POST", "/system/my/insertItem", {"itemId": "30101"}, token,
                         connection=connection) for _ in range(50)]
    stored = sum(reply.get("code") == 200 for reply in replies)
    refusals = {reply.get("msg") for reply in replies if reply.get("code") != 200}
    times = []
    for _ in range(10):
        begun = time.perf_counter()
        bag = game.call("POST", "/system/my/searchItemById", {}, token, connection=connection)
        times.append((time.perf_counter() - begun) * 1000)
    connection.close()
    times.sort()
    report(5, "50 inserts of 青竹剑 (30101) in a burst",
           f"{stored} stored, {50 - stored} refused {sorted(refusals)}; bag of "
           f"{len(bag.get('data', []))} listed in a median {times[len(times) // 2]:.2f} ms",
           1 <= stored <= 8)


HONEST_PROBE = """
import http.client, sys, time
port, seconds = int(sys.argv[1]), float(sys.argv[2])
times = []
deadline = time.monotonic() + seconds
while time.monotonic() < deadline:
    begun = time.perf_counter()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
    connection.request("GET", "/health")
    connection.getresponse().read()
    connection.close()
    times.append((time.perf_counter() - begun) * 1000)
    time.sleep(0.05)
times.sort()
print(f"honest /health beside it p50 {times[len(times) // 2]:.1f} ms, "
      f"p99 {times[int(len(times) * 0.99)]:.1f} ms")
"""


def attack_6_7(game):
    game.player("victim", "受害者", "127.0.0.12")
    counts, lock = {}, threading.Lock()
    deadline = time.monotonic() + 10

    def guess(index):
        connection = game.connection("127.0.0.1")
        n = 0
        while time.monotonic() < deadline:
            try:
                msg = game.call("POST", "/login", {"username": "victim",
                                                   "password": f"guess{index}-{n}"},
                                connection=connection).get("msg")
            except (OSError, http.client.HTTPException):
                connection.close()
                connection = game.connection("127.0.0.1")
                msg = "connection failed"
            n += 1
            with lock:
                counts[msg] = counts.get(msg, 0) + 1
        connection.close()

    # The honest client asks from a process of its own, so that the guessers' threads do not
    # delay it in this one.
    honest = subprocess.Popen([sys.executable, "-c", HONEST_PROBE, str(game.port), "10"],
                              stdout=subprocess.PIPE, text=True)
    threads = [threading.Thread(target=guess, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    honest_line = honest.communicate(timeout=15)[0].strip()
    checked = counts.get("用户名或密码错误", 0)
    report("6/7", "8 threads guessing victim's password for 10 s from 127.0.0.1",
           f"{checked} checked of {sum(counts.values())}; replies {counts}; {honest_line}",
           checked <= 5)
    right = game.login("victim", "secret1", "127.0.0.2")
    report(7, "then the right password from 127.0.0.2", f"\"{right.get('msg')}\"",
           right.get("code") == 200 and bool(right.get("token")))

    made, replies = [0], {}
    deadline = time.monotonic() + 5

    def register(index):
        n = 0
        while time.monotonic() < deadline:
            name = f"flood{index}x{n}"
            try:
                reply = game.call("POST", "/register", {"username": name, "password": "secret1",
                                                        "confirmPassword": "secret1"},
                                  source="127.0.0.3")
                msg = reply.get("msg")
            except (OSError, http.client.HTTPException):
                msg = "connection failed"
            n += 1
            with lock:
                replies[msg] = replies.get(msg, 0) + 1
                made[0] += msg == "注册成功"

    threads = [threading.Thread(target=register, args=(i,)) for i in range(8)]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    report(7, "8 threads registering new names for 5 s from 127.0.0.3",
           f"{made[0]} accounts made; replies {replies}", made[0] <= 5)


def moves_filling(nickname, size, first):
    """Whole movement frames of exactly size bytes in all (at least 30): 64 bytes each but the
    last, numbered from first."""
    frames = []
    while size:
        length = 64 if size - 64 >= 30 or size == 64 else size
        frames.append(frame(MOVE, REALM, movement(nickname, first + len(frames), length - 13)))
        assert len(frames[-1]) == length
        size -= length
    return frames


def attack_8(world, world_process, observer, mover_token):
    mover = WorldClient(world)
    # The token and the entering in one write, so that the first read takes both; the 8,192
    # bytes then end both where that first read's buffer ended and at a whole read's size.
    hello = frame(TOKEN, "", mover_token) + frame(ENTER, REALM, "行者")
    mover.sock.sendall(hello)
    seen = observer.wait(lambda o: o.listed("行者"))
    moves = moves_filling("行者", 8192 - len(hello), 0)
    moves += moves_filling("行者", len(hello), len(moves))
    blob = b"".join(moves)
    assert len(blob) == 8192
    start = time.monotonic()
    mover.sock.sendall(blob)
    time.sleep(0.7)  # the movement bucket fills again
    mover.send(MOVE, REALM, movement("行者", 8192))
    last = observer.wait(lambda o: o.moved("行者,8192,", start))
    time.sleep(0.2)
    mover.close()
    left = observer.wait(lambda o: any(m["msg"] == "行者" for m in o.since(start, LEAVE)))
    cpu_before = cpu_seconds(world_process.pid)
    time.sleep(2)
    cpu = cpu_seconds(world_process.pid) - cpu_before
    relayed = len(observer.moved("行者,", start))
    report(8, f"after {len(hello)} bytes of token and entering, exactly 8,192 bytes of "
              f"{len(moves)} whole movement frames in one write, one more move, a close",
           f"observer {'saw' if seen else 'did NOT see'} the entering, "
           f"{relayed} moves relayed, last move {'seen' if last else 'NOT seen'}, departure "
           f"{'seen' if left else 'NOT seen'}; world CPU {cpu:.2f} s over 2 s",
           seen and last and left and cpu < 0.5)


def attack_9(world, observer, player_token, stranger_token):
    start = time.monotonic()
    bare = WorldClient(world)
    bare.send(ENTER, REALM, "正主")
    bare.send(MOVE, REALM, movement("正主", 666))
    stranger = WorldClient(world)
    stranger.enter(stranger_token, "正主")
    time.sleep(0.3)
    stranger.send(MOVE, REALM, movement("正主", 666))
    time.sleep(0.7)
    listed_early = observer.listed("正主", start)
    player = WorldClient(world)
    player.enter(player_token, "正主")
    entered = observer.wait(lambda o: o.listed("正主", start))
    player.send(MOVE, REALM, movement("正主", 7))
    honest_move = observer.wait(lambda o: o.moved("正主,7,", start))
    bare_closed = bare.wait(lambda c: c.closed_at is not None, 8)
    closed_after = (bare.closed_at or time.monotonic()) - bare.opened_at
    forged = observer.moved("正主,666,", start)
    report(9, "a tokenless stranger entering and moving as 正主; a stranger with its own token "
              "entering and moving as 正主; then 正主 itself",
           f"tokenless {'closed after %.1f s' % closed_after if bare_closed else 'NOT closed'}; "
           f"正主 {'LISTED' if listed_early else 'not listed'} before the player came; "
           f"{len(forged)} forged moves relayed; the player "
           f"{'entered' if entered else 'did NOT enter'}, its move "
           f"{'relayed' if honest_move else 'NOT relayed'}",
           bare_closed and not listed_early and not forged and entered and honest_move)
    bare.close()
    stranger.close()
    return player


def attack_10(game):
    cases = [("a nickname with a comma", "甲,乙", None),
             ("a nickname with a zero-width space", "甲\u200b乙", None),
             ("ＡＢＣ, a full-width look-alike of ABC", "ＡＢＣ", "道号已被占用")]
    for index, (name, nickname, expected) in enumerate(cases):
        token = game.player(f"namer{index}", None, f"127.0.0.{13 + index}")
        reply = game.call("POST", "/system/user/editGame", lowest_roll(nickname), token)
        refused = reply.get("code") != 200 and (expected is None or reply.get("msg") == expected)
        report(10, f"editGame with {name}", f"\"{reply.get('msg')}\"", refused)


def flood(client, frames, seconds):
    """Writes the frames again and again for the seconds, as fast as the server takes them, then
    resets the connection; returns when it began and how many frames were written."""
    begun = time.monotonic()
    sent = 0
    while time.monotonic() < begun + seconds:
        client.sock.settimeout(max(0.05, begun + seconds - time.monotonic()))
        try:
            client.sock.sendall(frames[1])
        except socket.timeout:
            break
        sent += frames[0]
    client.sock.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    client.sock.close()
    return begun, sent, time.monotonic()


def attack_11(world, observer, mover_token, alternator_token, big_token, player):
    mover = WorldClient(world)
    mover.enter(mover_token, "行者")
    entered = observer.wait(lambda o: o.listed("行者", mover.opened_at))
    time.sleep(0.6)
    moves = b"".join(frame(MOVE, REALM, movement("行者", 1000 + i)) for i in range(20))
    start, sent, mover_closed = flood(mover, (20, moves), 3)
    time.sleep(0.5)
    relayed = len([m for m in observer.moved("行者,", start) if m["at"] <= start + 3.5])
    report(11, f"one connection sending moves as fast as it can for 3 s ({sent} written)",
           f"the observer received {relayed} in 3.5 s ({relayed / 3.5:.0f}/s)",
           entered and relayed <= 3.5 * 20 + 10 + 5)

    alternator = WorldClient(world)
    alternator.enter(alternator_token, "外人")
    observer.wait(lambda o: o.listed("外人", alternator.opened_at))
    time.sleep(0.6)
    enterings = b"".join(frame(ENTER, w, "外人") for w in (REALM, CITY) * 10)
    start, sent, alternator_closed = flood(alternator, (20, enterings), 3)
    time.sleep(0.3)
    lists = len([m for m in observer.since(start, ENTER) if m["at"] <= start + 3.3])
    report(11, f"one connection alternating its entering 灵界/主城 for 3 s ({sent} written)",
           f"the observer received {lists} presence lists in 3.3 s ({lists / 3.3:.1f}/s)",
           lists <= 10 * 3.3 + 5)

    big = WorldClient(world)
    big.enter(big_token, "巨帧")
    observer.wait(lambda o: o.listed("巨帧", big.opened_at))
    start = time.monotonic()
    big.send(MOVE, REALM, movement("巨帧", 1, 60 * 1024))
    closed = big.wait(lambda c: c.closed_at is not None, 3)
    player.send(MOVE, REALM, movement("正主", 60))
    others = observer.wait(lambda o: o.moved("正主,60,", start)) and observer.closed_at is None
    report(11, "a frame of 60 KB", f"that connection {'closed' if closed else 'NOT closed'}; "
                                   f"the others {'still relayed' if others else 'CUT OFF'}",
           closed and others)
    big.close()

    # What the server had already taken in from the floods is read on at the paced rate after
    # the reset, so the flooders stay present a while; shown, not judged.
    for name, closed_at in (("行者", mover_closed), ("外人", alternator_closed)):
        gone = observer.wait(lambda o: any(m["msg"] == name and m["at"] > closed_at
                                           for m in o.since(closed_at, LEAVE)), 15)
        after = [m["at"] for m in observer.since(closed_at, LEAVE) if m["msg"] == name]
        print(f"[11] note: {name}'s departure announced "
              + (f"{after[0] - closed_at:.1f} s after its connection was reset" if gone
                 else "not within 15 s of its connection's reset")
              + f"; moves relayed under its name after the reset: "
                f"{len([m for m in observer.moved(name + ',', closed_at)])}", flush=True)


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: hostile_clients.py SERVER_EXE WORLD_EXE")
    folder = tempfile.mkdtemp(prefix="lingqi-hostile-")
    processes = []
    try:
        server, port = start([sys.argv[1], "--address", "127.0.0.1", "--port", "0",
                              "--database", os.path.join(folder, "game.db"),
                              "--tick-seconds", "0.05", "--tick-tolerance", "0"], folder,
                             "lingqi-server")
        processes.append(server)
        game = Game(port)
        world_process, world_port = start(
            [sys.argv[2], "--address", "127.0.0.1", "--port", "0",
             "--game-server", f"http://127.0.0.1:{port}"], folder, "lingqi-world")
        processes.append(world_process)
        began = time.monotonic()

        attack_1(game)
        print("[2] covered by bench/attacks/slow_connections.py (20,000 idle, 500 slowloris)")
        attack_3(game)
        attack_4(game)
        attack_5(game)
        attack_6_7(game)

        observer_token = game.player("watcher", "观者", "127.0.0.20")
        mover_token = game.player("walker", "行者", "127.0.0.21")
        player_token = game.player("owner", "正主", "127.0.0.22")
        stranger_token = game.player("outsider", "外人", "127.0.0.23")
        big_token = game.player("bigframe", "巨帧", "127.0.0.24")
        game.player("abc", "ABC", "127.0.0.25")
        observer = WorldClient(world_port)
        observer.enter(observer_token, "观者")
        if not observer.wait(lambda o: o.listed("观者")):
            raise RuntimeError("the observer never entered the realm")
        attack_8(world_port, world_process, observer, mover_token)
        player = attack_9(world_port, observer, player_token, stranger_token)
        attack_10(game)
        attack_11(world_port, observer, mover_token, stranger_token, big_token, player)
        print("[12] client-side: the realm's roster drops figures missing from the newest "
              "presence list (tests/realtime)")

        for name, process in (("lingqi-server", server), ("lingqi-world", world_process)):
            alive = process.poll() is None
            report("end", f"{name} after every attack", "alive" if alive else
                   f"DEAD (exit {process.returncode})", alive)
        print(f"{len(failures)} attacks worked; {time.monotonic() - began:.0f} s", flush=True)
    finally:
        for process in processes:
            if process.poll() is None:
                process.terminate()
            try:
                process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                process.kill()
                process.wait()
        if failures:
            for name in ("lingqi-server", "lingqi-world"):
                with open(os.path.join(folder, name + ".err"), errors="replace") as log:
                    tail = log.read().splitlines()[-5:]
                print(f"last lines of {name}'s log:\n  " + "\n  ".join(tail))
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(1 if failures else 0)


if __name__ == "__main__":
    main()
