#!/usr/bin/env python3
"""Writes golden_package.ntd, a backup package made without the application's code.

Run once from the repository root; the output is committed beside this script and the
tests only read it:

    python3 tests/app/packages/make_golden_package.py tests/app/packages/golden_package.ntd

Layout: b"TWKKPRO1", then the gzip stream (level 6) of the package JSON with byte i of
the stream XORed with byte (i mod 15) of the default package key.
"""
import base64
import gzip
import json
import struct
import sys
import zlib

KEY = b"TarnwickPkg2024"
MAGIC = b"TWKKPRO1"


def png(width, height, rgb):
    """A plain RGB picture of one colour."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    rows = b"".join(b"\x00" + bytes(rgb) * width for _ in range(height))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b"")


def carried(name, data):
    return {"name": name, "data": base64.b64encode(data).decode("ascii")}


LOGO = png(4, 2, (200, 30, 30))
BANNER = png(8, 1, (10, 120, 250))
EXTRA = b"not referenced by any item"

project = {
    "id": "1700000000000",
    "name": "Golden Night",
    "createdAt": "2024-03-05T10:00:00.000",
    "modifiedAt": "2024-03-05T11:30:00.000",
    "steps": [{
        "templateSource": {
            "id": "t1",
            "name": "Template t1",
            "base_url": "http://127.0.0.1:1",
            "json": {"width": 1280, "height": 720,
                     "input": [{"type": "textinput", "name": "Headline"}]},
        },
        "templateId": "t1",
    }],
    "scrollImagePath": "/old/machine/ticker.png",
    "lbandItems": [
        {"id": "l1", "filePath": "/old/machine/banner.png", "name": "Banner", "type": "lband"},
        {"id": "l2", "filePath": "/old/machine/strip.png", "name": "Strip", "type": "banner"},
    ],
}

package = {
    "version": 1,
    "exported_at": "2024-03-05T11:31:00.000Z",
    "projects": [{
        "project": project,
        "files": {
            "logo": carried("station.png", LOGO),
            "lband_0": carried("banner.png", BANNER),
            "lband_5": carried("extra.bin", EXTRA),
        },
    }],
}

body = gzip.compress(json.dumps(package).encode("utf-8"), compresslevel=6, mtime=0)
scrambled = bytes(b ^ KEY[i % len(KEY)] for i, b in enumerate(body))
with open(sys.argv[1], "wb") as out:
    out.write(MAGIC + scrambled)
