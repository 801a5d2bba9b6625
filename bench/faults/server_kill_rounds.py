#!/usr/bin/env python3
"""Kill rounds for lingqi-server: many players upload ticks, break through, post loot, equip and
sell over one database; the server is killed with SIGKILL at a random moment and restarted. After
each restart the database must pass PRAGMA integrity_check and hold every write whose 200 reply a
player had received before the kill (a write still in flight may or may not be there).

  server_kill_rounds.py SERVER_EXE DATA_FOLDER [--rounds N] [--players N] [--seed S]
"""

import argparse
import http.client
import json
import os
import random
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import threading
import time

PASSWORD = "fault-pass"
# Templates that are not equipment: a posted loot item keeps the template's stats.
LOOT = ["10101", "20101"]


class Server:
    """The real program on a free loopback port over the given database."""

    def __init__(self, exe, database, log):
        self.process = subprocess.Popen(
            [exe, "--port", "0", "--database", database, "--threads", "4",
             "--tick-seconds", "0", "--tick-tolerance", "0",
             # every player comes from 127.0.0.1: lift the limits per client address
             "--register-limit", "1000000", "--login-failure-limit", "1000000"],
            stdout=subprocess.PIPE, stderr=log, text=True)
        banner = self.process.stdout.readline()
        if "listening on" not in banner:
            raise RuntimeError("the server did not start: " + banner)
        self.port = int(banner.rsplit(":", 1)[1])

    def kill(self):
        self.process.send_signal(signal.SIGKILL)
        self.process.wait()
        self.process.stdout.close()

    def stop(self):
        self.process.send_signal(signal.SIGTERM)
        self.process.wait()
        self.process.stdout.close()


def call(connection, method, path, token="", body=None):
    headers = {"Content-Type": "application/json"}
    if token:
        headers["Authorization"] = "Bearer " + token
    connection.request(method, path, body=None if body is None else json.dumps(body),
                       headers=headers)
    reply = connection.getresponse()
    text = reply.read()
    return reply.status, json.loads(text) if text else {}


class Player:
    """One player's model of what the server acknowledged, and the request still in flight."""

    def __init__(self, index):
        self.name = "fault%d" % index
        self.token = ""
        self.account = 0
        self.absorb = 10
        self.character = None  # (level, has_exp, allow_point) as last acknowledged
        self.items = {}  # id -> [name, equip], as last acknowledged
        self.unlisted = set()  # names of acknowledged posts whose ids are not known yet
        self.sold = set()  # (id, name) of acknowledged sales
        self.pending = None  # the write in flight: (kind, detail)
        self.acknowledged = 0
        self.sequence = 0


def candidates(player, levels):
    """The character rows the database may hold: the acknowledged one, or the in-flight result."""
    level, has_exp, points = player.character
    rows = [(level, has_exp, points)]
    if player.pending and player.pending[0] == "tick":
        rows.append((level, has_exp + player.absorb, points))
    if player.pending and player.pending[0] == "breakthrough":
        rows.append((level + 1, has_exp + player.absorb - levels[level][1], points + 5))
    return rows


def play(player, port, levels, loot, stop, rng, round_number):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=30)
    try:
        while not stop.is_set():
            level, has_exp, _ = player.character
            choice = rng.random()
            if has_exp + player.absorb >= levels[level][1] and level + 1 in levels and choice < 0.3:
                body = {"userId": 0, "level": level + 1, "levelName": levels[level + 1][0],
                        "hasExp": 0}
                player.pending = ("breakthrough", None)
                status, reply = call(connection, "POST", "/system/user/sumExp", player.token, body)
                if status == 200 and reply.get("code") == 200:
                    data = reply["data"]
                    player.character = (data["level"], data["hasExp"], data["allowPoint"])
                    player.acknowledged += 1
                player.pending = None
            elif choice < 0.6:
                body = {"userId": 0, "level": -1, "levelName": "", "hasExp": 0}
                player.pending = ("tick", None)
                status, reply = call(connection, "POST", "/system/user/sumExp", player.token, body)
                if status == 200 and reply.get("code") == 200:
                    data = reply["data"]
                    player.character = (data["level"], data["hasExp"], data["allowPoint"])
                    player.absorb = data["absorbExp"]
                    player.acknowledged += 1
                player.pending = None
            elif choice < 0.8:
                item_id = rng.choice(LOOT)
                player.sequence += 1
                name = "r%dn%d%s" % (round_number, player.sequence, loot[item_id])
                player.pending = ("post", name)
                status, reply = call(connection, "POST", "/system/my/insertItem", player.token,
                                     {"itemId": item_id, "name": name, "lucky": 0})
                if status == 200 and reply.get("code") == 200:
                    player.unlisted.add(name)
                    player.acknowledged += 1
                player.pending = None
                status, reply = call(connection, "POST", "/system/my/searchItemById",
                                     player.token, {})
                if status == 200 and reply.get("code") == 200:
                    for item in reply["data"]:
                        if item["name"] in player.unlisted:
                            player.unlisted.discard(item["name"])
                            player.items[item["id"]] = [item["name"], item["equip"]]
            elif player.items and choice < 0.9:
                item_id = rng.choice(sorted(player.items))
                equip = "0" if player.items[item_id][1] == "1" else "1"
                player.pending = ("equip", (item_id, equip))
                status, reply = call(connection, "POST", "/system/my/updateItem", player.token,
                                     {"id": item_id, "equip": equip})
                if status == 200 and reply.get("code") == 200:
                    player.items[item_id][1] = equip
                    player.acknowledged += 1
                player.pending = None
            elif player.items:
                item_id = rng.choice(sorted(player.items))
                player.pending = ("sale", item_id)
                status, reply = call(connection, "POST", "/system/my/deleteItem", player.token,
                                     {"id": item_id})
                if status == 200 and reply.get("code") == 200:
                    player.sold.add((item_id, player.items.pop(item_id)[0]))
                    player.acknowledged += 1
                player.pending = None
    except (OSError, http.client.HTTPException, ValueError):
        pass  # the server was killed
    finally:
        connection.close()


def check(player, database, levels, faults):
    """Compares the player's model with the database, then adopts what the database holds."""
    row = database.execute(
        "SELECT level, has_exp, allow_point FROM characters WHERE account_id = ?",
        (player.account,)).fetchone()
    if row not in candidates(player, levels):
        faults.append("%s: character %s, acknowledged %s, in flight %s" %
                      (player.name, row, player.character, player.pending))
    stored = {}
    for item_id, equip, fields in database.execute(
            "SELECT id, equip, fields FROM items WHERE account_id = ?", (player.account,)):
        stored[item_id] = [json.loads(fields)["name"], equip]
    kind, detail = player.pending or (None, None)
    for item_id, (name, equip) in player.items.items():
        found = stored.get(item_id)
        if found is None:
            if not (kind == "sale" and detail == item_id):
                faults.append("%s: item %d (%s) lost" % (player.name, item_id, name))
            continue
        allowed = {equip, detail[1]} if kind == "equip" and detail[0] == item_id else {equip}
        if found[0] != name or found[1] not in allowed:
            faults.append("%s: item %d is %s, acknowledged %s" %
                          (player.name, item_id, found, [name, equip]))
    for item_id, name in player.sold:
        if stored.get(item_id, [None])[0] == name:
            faults.append("%s: sold item %d (%s) is back" % (player.name, item_id, name))
    names = [name for name, _ in stored.values()]
    for name in player.unlisted:
        if names.count(name) != 1:
            faults.append("%s: posted item %s found %d times" % (player.name, name,
                                                                names.count(name)))
    known = {name for name, _ in player.items.values()} | player.unlisted
    if kind == "post":
        known.add(detail)
    for item_id, (name, _) in stored.items():
        if name not in known:
            faults.append("%s: item %d (%s) was never acknowledged" % (player.name, item_id, name))
    applied = None
    if kind == "post":
        applied = detail in names
    elif kind == "sale":
        applied = detail not in stored
    elif kind == "equip":
        applied = stored.get(detail[0], [None, None])[1] == detail[1]
    elif kind in ("tick", "breakthrough"):
        applied = row != player.character
    player.character = row
    player.items = stored
    player.unlisted = set()
    player.pending = None
    return applied


def set_up(players, port):
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=60)
    for index, player in enumerate(players):
        login = {"username": player.name, "password": PASSWORD, "confirmPassword": PASSWORD}
        call(connection, "POST", "/register", body=login)
        _, reply = call(connection, "POST", "/login", body=login)
        player.token = reply["token"]
        character = {"nickName": "障%d" % index, "tz": "凡体", "hp": 30, "mp": 30, "dc1": 1,
                     "dc2": 5, "mc1": 1, "mc2": 5, "ac": 1, "mac": 1}
        status, reply = call(connection, "POST", "/system/user/editGame", player.token, character)
        if reply.get("code") != 200:
            raise RuntimeError("cannot create %s: %s" % (player.name, reply))
        player.character = (1, 0, 0)
    connection.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("server")
    parser.add_argument("data")
    parser.add_argument("--rounds", type=int, default=100)
    parser.add_argument("--players", type=int, default=32)
    parser.add_argument("--seed", type=int, default=11)
    parser.add_argument("--longest", type=float, default=1.5,
                        help="the latest moment of the kill, in seconds of load")
    options = parser.parse_args()
    rng = random.Random(options.seed)

    with open(os.path.join(options.data, "person.json"), encoding="utf-8") as file:
        levels = {row["level"]: (row["levelName"], row["exp"])
                  for row in json.load(file)["gameData"]}
    with open(os.path.join(options.data, "items.json"), encoding="utf-8") as file:
        loot = {row["itemId"]: row["name"] for row in json.load(file)["gameData"]
                if row["itemId"] in LOOT}

    folder = tempfile.mkdtemp(prefix="lingqi-faults-")
    path = os.path.join(folder, "game.db")
    log = open(os.path.join(folder, "server.log"), "w")
    players = [Player(i) for i in range(options.players)]
    server = Server(options.server, path, log)
    set_up(players, server.port)
    with sqlite3.connect(path) as database:
        for player in players:
            player.account = database.execute("SELECT id FROM accounts WHERE username = ?",
                                              (player.name,)).fetchone()[0]

    faults = []
    integrity_failures = 0
    in_flight = {"applied": 0, "not applied": 0}
    killed_after = []
    for round_number in range(1, options.rounds + 1):
        stop = threading.Event()
        threads = [threading.Thread(target=play, args=(p, server.port, levels, loot, stop,
                                                       random.Random(rng.random()), round_number))
                   for p in players]
        for thread in threads:
            thread.start()
        delay = rng.uniform(0.05, options.longest)
        time.sleep(delay)
        server.kill()
        stop.set()
        for thread in threads:
            thread.join()
        killed_after.append(delay)
        server = Server(options.server, path, log)
        database = sqlite3.connect(path)
        result = database.execute("PRAGMA integrity_check").fetchall()
        if result != [("ok",)]:
            integrity_failures += 1
            faults.append("round %d: integrity_check %s" % (round_number, result))
        for player in players:
            applied = check(player, database, levels, faults)
            if applied is not None:
                in_flight["applied" if applied else "not applied"] += 1
        database.close()
    server.stop()
    log.close()

    acknowledged = sum(p.acknowledged for p in players)
    with sqlite3.connect(path) as database:
        items = database.execute("SELECT COUNT(*) FROM items").fetchone()[0]
        levels_reached = database.execute("SELECT MAX(level) FROM characters").fetchone()[0]
    print("game server kill rounds: %d rounds, %d players, SIGKILL after %.2f-%.2f s of load"
          % (options.rounds, options.players, min(killed_after), max(killed_after)))
    print("  writes acknowledged: %d; acknowledged writes missing or wrong: %d" %
          (acknowledged, len([f for f in faults if "integrity" not in f])))
    print("  writes in flight at the kill: %d applied, %d not applied" %
          (in_flight["applied"], in_flight["not applied"]))
    print("  integrity_check: %d of %d ok" % (options.rounds - integrity_failures,
                                             options.rounds))
    print("  database at the end: %d items, highest level %d" % (items, levels_reached))
    for fault in faults[:20]:
        print("  FAULT " + fault)
    if not faults:
        shutil.rmtree(folder)
    else:
        print("  kept the database and the server log in " + folder)
    return 1 if faults else 0


if __name__ == "__main__":
    sys.exit(main())
