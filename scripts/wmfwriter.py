"""Writes placeable Windows metafiles record by record (for the test corpus
and the demo clinic's symbols)."""

import struct


class Wmf:
    """A placeable metafile with a square window of `size` logical units."""

    def __init__(self, size=1000):
        self.size = size
        self.records = []
        self.objects = 0
        self.rec(0x020B, 0, 0)  # window origin
        self.rec(0x020C, size, size)  # window extent

    def rec(self, function, *params, raw=b""):
        body = b"".join(struct.pack("<h", p) for p in params) + raw
        if len(body) % 2:
            body += b"\0"
        self.records.append(struct.pack("<IH", 3 + len(body) // 2, function) + body)

    def obj(self, function, *params, raw=b""):
        self.rec(function, *params, raw=raw)
        self.rec(0x012D, self.objects)  # select it
        self.objects += 1

    def pen(self, rgb, width, style=0):
        self.obj(0x02FA, style, width, 0, raw=struct.pack("<I", rgb))

    def brush(self, rgb, style=0, hatch=0):
        self.obj(0x02FC, style, raw=struct.pack("<IH", rgb, hatch))

    def font(self, height, face=b"Liberation Sans", weight=400, escapement=0):
        raw = struct.pack("<hhhhhBBBBBBBB", height, 0, escapement, escapement, weight, 0, 0, 0, 0, 0, 0, 0, 0)
        self.obj(0x02FB, raw=raw + face.ljust(32, b"\0")[:32])

    def data(self):
        body = b"".join(self.records) + struct.pack("<IH", 3, 0)
        longest = max(len(r) for r in self.records) // 2
        header = struct.pack("<HHHIHIH", 1, 9, 0x300, 9 + len(body) // 2, self.objects, longest, 0)
        placeable = struct.pack("<IHhhhhHI", 0x9AC6CDD7, 0, 0, 0, self.size, self.size, 1440, 0)
        checksum = 0
        for i in range(0, 20, 2):
            checksum ^= struct.unpack("<H", placeable[i:i + 2])[0]
        return placeable + struct.pack("<H", checksum) + header + body


def rgb(r, g, b):
    return r | (g << 8) | (b << 16)


class Drawing(Wmf):
    """A metafile with drawing helpers; coordinates as (x, y) pairs."""

    def polygon(self, points):
        self.rec(0x0324, len(points), raw=b"".join(struct.pack("<hh", x, y) for x, y in points))

    def polyline(self, points):
        self.rec(0x0325, len(points), raw=b"".join(struct.pack("<hh", x, y) for x, y in points))

    def ellipse(self, left, top, right, bottom):
        self.rec(0x0418, bottom, right, top, left)

    def rectangle(self, left, top, right, bottom):
        self.rec(0x041B, bottom, right, top, left)

    def round_rect(self, left, top, right, bottom, corner):
        self.rec(0x061C, corner, corner, bottom, right, top, left)
