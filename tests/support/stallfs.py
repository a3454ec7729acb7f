#!/usr/bin/python3
"""A file system whose files are read as from a stalled or slow network mount.

    stallfs.py MOUNTPOINT

Mounts (root only, through /dev/fuse, speaking the kernel's protocol itself) a folder with:
  never.txt  a regular file of 64 bytes whose read is never answered, as a hung server's; only
             when the reader is interrupted (a thread killed as its program ends) does the
             server say so, as a file system that honours interrupts does;
  slow.txt   SLOW_BYTES bytes (environment, default about 1 MiB) of "あいう\\r\\n" in UTF-8, each read of
             at most 64 KiB answered SLOW_MS (default 20) ms late, as a slow link's.
Prints "ready" once mounted; unmounts on SIGTERM or when standard input closes.
"""

import ctypes
import os
import signal
import struct
import sys
import threading

MOUNTPOINT = sys.argv[1]
SLOW_BYTES = int(os.environ.get("SLOW_BYTES", str(11 * 95325)))
SLOW_MS = int(os.environ.get("SLOW_MS", "20"))
LINE = "あいう\r\n".encode("utf-8")
NEVER_SIZE = 64

LOOKUP, FORGET, GETATTR, OPEN, READ, RELEASE, GETXATTR, FLUSH, INIT = 1, 2, 3, 14, 15, 18, 22, 25, 26
OPENDIR, READDIR, RELEASEDIR, ACCESS, INTERRUPT, DESTROY, BATCH_FORGET = 27, 28, 29, 34, 36, 38, 42
EINTR, ENOENT, ENOSYS = 4, 2, 38
FOPEN_DIRECT_IO = 1

ROOT, NEVER, SLOW = 1, 2, 3
FILES = {b"never.txt": (NEVER, NEVER_SIZE), b"slow.txt": (SLOW, SLOW_BYTES)}

libc = ctypes.CDLL(None, use_errno=True)
fd = os.open("/dev/fuse", os.O_RDWR | os.O_CLOEXEC)
os.makedirs(MOUNTPOINT, exist_ok=True)
options = "fd=%d,rootmode=40000,user_id=0,group_id=0,allow_other" % fd
if libc.mount(b"korvi-stall", MOUNTPOINT.encode(), b"fuse.korvi-stall", 6, options.encode()) != 0:  # nosuid, nodev
    print("mount failed: %s" % os.strerror(ctypes.get_errno()), flush=True)
    sys.exit(77)
write_lock = threading.Lock()


def unmount(*_):
    libc.umount2(MOUNTPOINT.encode(), 2)  # MNT_DETACH
    os._exit(0)


signal.signal(signal.SIGTERM, unmount)
threading.Thread(target=lambda: (sys.stdin.read(), unmount()), daemon=True).start()


def reply(unique, payload=b"", error=0):
    with write_lock:
        try:
            os.write(fd, struct.pack("<IiQ", 16 + len(payload), -error, unique) + payload)
        except OSError:
            pass  # the request was interrupted meanwhile


def attr(node):
    if node == ROOT:
        mode, size, nlink = 0o40755, 0, 2
    else:
        mode, size, nlink = 0o100644, dict((n, s) for n, s in FILES.values())[node], 1
    t = 1_700_000_000
    return struct.pack("<QQQQQQIIIIIIIIII", node, size, (size + 511) // 512, t, t, t, 0, 0, 0,
                       mode, nlink, 0, 0, 0, 4096, 0)


def slow_bytes(offset, size):
    end = min(SLOW_BYTES, offset + size)
    out = bytearray()
    pos = offset
    while pos < end:
        i = pos % len(LINE)
        take = min(len(LINE) - i, end - pos)
        out += LINE[i:i + take]
        pos += take
    return bytes(out)


never_waiting = set()
print("ready", flush=True)
while True:
    try:
        request = os.read(fd, (1 << 20) + 4096)
    except OSError as e:
        if e.errno == 4:  # EINTR
            continue
        break  # unmounted
    length, opcode, unique, node = struct.unpack_from("<IIQQ", request)
    body = request[40:length]
    if opcode == INTERRUPT:
        interrupted = struct.unpack_from("<Q", body)[0]
        if interrupted in never_waiting:
            never_waiting.discard(interrupted)
            reply(interrupted, error=EINTR)
        continue
    if opcode in (FORGET, BATCH_FORGET):
        continue
    if opcode == INIT:
        major, minor, readahead, _flags = struct.unpack_from("<IIII", body)
        reply(unique, struct.pack("<IIIIHHIIHHII", 7, 31, readahead, 0, 16, 12, 1 << 17, 1, 32, 0, 0, 0) + bytes(24))
    elif opcode == LOOKUP:
        name = body.split(b"\0", 1)[0]
        if node != ROOT or name not in FILES:
            reply(unique, error=ENOENT)
        else:
            child = FILES[name][0]
            reply(unique, struct.pack("<QQQQII", child, 0, 1, 1, 0, 0) + attr(child))
    elif opcode == GETATTR:
        reply(unique, struct.pack("<QII", 1, 0, 0) + attr(node))
    elif opcode in (OPEN, OPENDIR):
        reply(unique, struct.pack("<QIi", 0, FOPEN_DIRECT_IO if opcode == OPEN else 0, 0))
    elif opcode == READ:
        _fh, offset, size = struct.unpack_from("<QQI", body)
        if node == NEVER:
            never_waiting.add(unique)
            continue  # never answered: the reader waits in the kernel
        if node == SLOW:
            size = min(size, 1 << 16)
            threading.Timer(SLOW_MS / 1000.0, reply, (unique, slow_bytes(offset, size))).start()
        else:
            reply(unique, b"")
    elif opcode == READDIR:
        reply(unique, b"")
    elif opcode in (RELEASE, RELEASEDIR, FLUSH, ACCESS):
        reply(unique)
    elif opcode == DESTROY:
        reply(unique)
        break
    else:
        reply(unique, error=ENOSYS)
