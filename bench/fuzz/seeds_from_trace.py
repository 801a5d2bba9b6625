#!/usr/bin/env python3
"""Seed inputs for the fuzzers, in each fuzzer's own input form, from real traffic.

  seeds_from_trace.py TRACE_FOLDER OUT_FOLDER
      reads the strace -ff -ttt -xx logs (TRACE_FOLDER/t.*) of a test run that played the
      real programs: the world server's incoming streams, the game server's requests (bearer
      tokens become the fuzzer's placeholders) and replies, the client's world streams with
      their real read boundaries, and the save files the client wrote
  seeds_from_trace.py --data DATA_FOLDER OUT_FOLDER
      adds the shipped data files

scripts/fuzz --capture runs it; seeds land in OUT_FOLDER/<fuzzer>/.
"""
import glob, hashlib, os, re, sys

hexstr = re.compile(r'"((?:\\x[0-9a-f]{2})*)"')


def unhex(s):
    return bytes.fromhex(s.replace('\\x', ''))


def save(out_dir, target, data):
    folder = os.path.join(out_dir, target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()[:16]), 'wb') as f:
        f.write(data)


# The first byte of a ClientJsonFuzzer input picks its reader.
READERS = {'person': 0, 'maps': 1, 'monster': 2, 'drop': 3, 'items': 4}
SAVE_FILE = 5
RESULT = 6
PRESENCE = 12
REPLIES = {'/login': 7, '/getGameInfo': 8, '/system/user/rank': 9,
           '/system/user/rankSeed': 9, '/system/my/searchItemById': 10,
           '/system/user/sumExp': 11, '/system/user/offUpLine': 11, '/system/user/adRecord': 11}

if sys.argv[1] == '--data':
    for stem, reader in READERS.items():
        with open(os.path.join(sys.argv[2], stem + '.json'), 'rb') as f:
            save(sys.argv[3], 'ClientJsonFuzzer', bytes([reader]) + f.read())
    sys.exit(0)

trace_dir, out_dir = sys.argv[1], sys.argv[2]
files = glob.glob(os.path.join(trace_dir, 't.*'))
exe, events = {}, {}
clones = []
for f in files:
    tid = int(f.rsplit('.', 1)[1])
    for line in open(f, errors='replace'):
        m = re.match(r'(\d+\.\d+) (\w+)\((.*)\) += (-?\d+)', line)
        if not m:
            continue
        t, call, args, ret = float(m.group(1)), m.group(2), m.group(3), int(m.group(4))
        if call in ('clone', 'clone3') and ret > 0:
            clones.append((tid, ret, 'CLONE_THREAD' in args))
        elif call == 'execve' and ret == 0:
            exe[tid] = unhex(hexstr.search(args).group(1)).decode()
        else:
            events.setdefault(tid, []).append((t, call, args, ret))
parent = {}
for p, c, thread in clones:
    parent[c] = (p, thread)
def lead(tid):
    while tid in parent and parent[tid][1]:
        tid = parent[tid][0]
    return tid
procs = {}
for tid, evs in events.items():
    procs.setdefault(lead(tid), []).extend(evs)
def name(pid):
    return os.path.basename(exe.get(pid, ''))

def streams(evs):
    """Per connection: list of (time, 'in'|'out', bytes)."""
    evs.sort()
    live, done, gen = {}, [], 0
    for t, call, args, ret in evs:
        fd = int(args.split(',', 1)[0]) if args[:1].isdigit() else None
        if call in ('accept', 'accept4', 'connect') and (ret >= 0 if call == 'connect' else ret > 0):
            key = ret if call != 'connect' else fd
            if key in live:
                done.append(live.pop(key))
            live[key] = {'kind': call, 'data': [], 'args': args}
            continue
        if call == 'openat' and ret >= 0:
            paths = hexstr.findall(args)
            if ret in live:
                done.append(live.pop(ret))
            live[ret] = {'kind': 'file', 'path': unhex(paths[0]).decode(errors='replace') if paths else '', 'data': []}
            continue
        if call == 'close' and fd in live:
            done.append(live.pop(fd))
            continue
        if fd not in live or ret <= 0 or (live[fd]['kind'] == 'file' and call not in ('write', 'writev')):
            continue
        direction = 'in' if call in ('recvfrom', 'recvmsg', 'read') else 'out' if call in ('sendto', 'sendmsg', 'write', 'writev') else None
        if direction is None:
            continue
        data = b''.join(unhex(s) for s in hexstr.findall(args))[:ret]
        live[fd]['data'].append((t, direction, data))
    return done + list(live.values())

def frames(stream):
    out, i = [], 0
    while i < len(stream):
        n, shift, j = 0, 0, i
        while j < len(stream):
            b = stream[j]; j += 1
            n |= (b & 0x7f) << shift; shift += 7
            if not b & 0x80:
                break
        if j + n > len(stream):
            break
        out.append(stream[j:j + n]); i = j + n
    return out

def field4(body):
    i = 0
    while i < len(body):
        key = body[i]; i += 1
        wire = key & 7
        if wire == 0:
            while body[i] & 0x80: i += 1
            i += 1
        elif wire == 2:
            n, shift = 0, 0
            while True:
                b = body[i]; i += 1
                n |= (b & 0x7f) << shift; shift += 7
                if not b & 0x80: break
            if key >> 3 == 4:
                return body[i:i + n]
            i += n
        else:
            return None
    return None

def chunks(data, conn):
    out = b''
    for i in range(0, len(data), 256):
        piece = data[i:i + 256]
        out += bytes([conn, len(piece) - 1]) + piece
    return out

def http_messages(stream):
    msgs, i = [], 0
    while True:
        end = stream.find(b'\r\n\r\n', i)
        if end < 0:
            break
        head = stream[i:end].decode('latin-1')
        m = re.search(r'(?i)content-length: *(\d+)', head)
        n = int(m.group(1)) if m else 0
        msgs.append((head, stream[end + 4:end + 4 + n]))
        i = end + 4 + n
    return msgs

for pid, evs in procs.items():
    prog = name(pid)
    conns = streams(evs)
    if prog == 'lingqi-world':
        incoming = [c for c in conns if c['kind'] != 'connect' and any(d == 'in' for _, d, _ in c['data'])]
        for c in incoming:
            data = b''.join(b for _, d, b in c['data'] if d == 'in')
            save(out_dir, 'WorldSessionFuzzer', b'\x00' + chunks(data, 0))
            for body in frames(b''.join(b for _, d, b in c['data'] if d == 'out')):
                payload = field4(body)
                if payload and payload.startswith(b'['):
                    save(out_dir, 'ClientJsonFuzzer', bytes([PRESENCE]) + payload)
        together = sorted((t, k, b) for k, c in enumerate(incoming[:3]) for t, d, b in c['data'] if d == 'in')
        if together:
            save(out_dir, 'WorldSessionFuzzer', bytes([len(incoming[:3]) - 1]) + b''.join(chunks(b, k) for _, k, b in together))
    elif prog == 'lingqi-server':
        for c in conns:
            if c['kind'] == 'connect':
                continue
            requests = http_messages(b''.join(b for _, d, b in c['data'] if d == 'in'))
            replies = http_messages(b''.join(b for _, d, b in c['data'] if d == 'out'))
            for (head, body), reply in zip(requests, replies + [None] * len(requests)):
                path = head.split(' ')[1].split('?')[0] if ' ' in head else ''
                holder = '@uncreated' if path.endswith('editGame') else '@created'
                head = re.sub(r'Bearer [0-9a-f]{64}', 'Bearer ' + holder, head)
                save(out_dir, 'GameRoutesFuzzer', head.encode('latin-1') + b'\r\n\r\n' + body)
                if reply:
                    save(out_dir, 'ClientJsonFuzzer', bytes([REPLIES.get(path, RESULT)]) + reply[1])
    elif prog == 'lingqi':
        for c in conns:
            if c['kind'] == 'file':
                if 'baseDataa03' in c['path']:
                    written = b''.join(b for _, d, b in c['data'] if d == 'out')
                    if written:
                        save(out_dir, 'ClientJsonFuzzer', bytes([SAVE_FILE]) + written)
                continue
            received = [(t, b) for t, d, b in c['data'] if d == 'in']
            if not received or received[0][1].startswith(b'HTTP/'):
                continue
            # A length takes two bytes: longer reads go in as several; the last read, the
            # sixteenth at most, takes the rest of the stream.
            reads = [b[i:i + 0xFFFF] for _, b in received for i in range(0, len(b), 0xFFFF)][:16]
            lengths = b''.join(len(b).to_bytes(2, 'big') for b in reads[:-1])
            stream = b''.join(b for _, b in received)
            for world in (0, 1):
                save(out_dir, 'RealtimeFrameFuzzer', bytes([world, len(reads) - 1]) + lengths + stream)

