#!/usr/bin/env python3
"""Draws the demo clinic's symbol pictograms (run once; the files are committed).

Each symbol becomes resources/demo/symbole/<code>.wmf, drawn with pens,
brushes, polygons, polylines, ellipses and rounded rectangles only, and
<code>.jpg, the same drawing rendered by libwmf's wmf2gd.

Usage: scripts/make-demo-symbols.py
"""

import math
import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
from wmfwriter import Drawing, rgb  # noqa: E402

OUT = os.path.join(HERE, "..", "resources", "demo", "symbole")
WHITE = rgb(255, 255, 255)


def oval(d, left, top, right, bottom):
    """An ellipse as a polygon (the reference renderer fills polygons alike)."""
    cx, cy, rx, ry = (left + right) / 2, (top + bottom) / 2, (right - left) / 2, (bottom - top) / 2
    d.polygon([(round(cx + rx * math.cos(a * math.pi / 18)), round(cy + ry * math.sin(a * math.pi / 18)))
               for a in range(36)])


def sign(colour):
    """A rounded square in the symbol's colour; a white brush and a pen of
    the square's colour (which parts touching shapes) selected."""
    d = Drawing(1000)
    d.pen(colour, 0, style=5)
    d.brush(colour)
    d.round_rect(20, 20, 980, 980, 160)
    d.pen(colour, 12)
    d.brush(WHITE)
    return d


def hand(d, x, y, mirror=1):
    """An open hand, palm at (x, y), fingers up."""
    def at(px, py):
        return (x + mirror * px, y + py)
    d.polygon([at(-110, 0), at(110, 0), at(120, 160), at(60, 260), at(-80, 260), at(-120, 160)])
    for fx, top in ((-95, -190), (-35, -230), (25, -220), (85, -170)):
        left, right = sorted((x + mirror * (fx - 25), x + mirror * (fx + 25)))
        d.round_rect(left, y + top, right, y + 40, 50)
    d.polygon([at(110, 60), at(230, -40), at(265, 0), at(140, 150)])


def hands():
    d = sign(rgb(46, 110, 158))
    hand(d, 330, 520, mirror=-1)
    hand(d, 670, 520)
    for cx, cy in ((500, 110), (420, 190), (580, 190)):
        oval(d, cx - 30, cy - 45, cx + 30, cy + 45)
    d.pen(WHITE, 0, style=5)
    d.rectangle(180, 830, 820, 870)
    return d


def surface():
    d = sign(rgb(60, 150, 80))
    d.polygon([(120, 700), (880, 700), (760, 560), (240, 560)])  # table top
    d.rectangle(170, 700, 220, 880)
    d.rectangle(780, 700, 830, 880)
    d.round_rect(420, 470, 640, 570, 40)  # cloth
    d.pen(WHITE, 30)
    for y in (300, 360, 420):
        d.polyline([(300, y), (380, y - 40), (460, y), (540, y - 40), (620, y), (700, y - 40)])
    return d


def bed():
    d = sign(rgb(46, 110, 158))
    d.rectangle(130, 300, 190, 820)  # head end
    d.rectangle(810, 500, 870, 820)  # foot end
    d.rectangle(190, 600, 810, 680)  # frame
    d.round_rect(200, 490, 370, 590, 60)  # pillow
    d.polygon([(380, 600), (380, 500), (720, 480), (800, 520), (800, 600)])  # blanket
    oval(d, 200, 370, 320, 490)  # head
    return d


def instrument():
    d = sign(rgb(110, 110, 120))
    d.polygon([(280, 160), (330, 140), (620, 600), (570, 640)])  # blades
    d.polygon([(720, 160), (670, 140), (380, 600), (430, 640)])
    d.brush(rgb(110, 110, 120))
    d.pen(WHITE, 50)
    d.ellipse(250, 620, 450, 840)  # finger rings
    d.ellipse(550, 620, 750, 840)
    d.brush(WHITE)
    oval(d, 475, 365, 525, 415)
    return d


def laundry():
    d = sign(rgb(60, 120, 190))
    d.polygon([(370, 180), (430, 230), (570, 230), (630, 180), (860, 300), (790, 460), (700, 420),
               (700, 840), (300, 840), (300, 420), (210, 460), (140, 300)])  # shirt
    d.pen(rgb(60, 120, 190), 30)
    d.polyline([(430, 230), (500, 300), (570, 230)])
    return d


def kitchen():
    d = sign(rgb(200, 110, 30))
    d.round_rect(220, 480, 780, 820, 80)  # pot
    d.rectangle(130, 520, 230, 570)  # handles
    d.rectangle(770, 520, 870, 570)
    d.polygon([(200, 470), (800, 470), (720, 400), (280, 400)])  # lid
    oval(d, 460, 340, 540, 410)
    d.brush(rgb(200, 110, 30))
    d.pen(WHITE, 30)
    for x in (380, 500, 620):
        d.polyline([(x, 300), (x - 30, 250), (x, 200), (x - 30, 150)])
    return d


def sanitary():
    d = sign(rgb(40, 140, 170))
    d.rectangle(560, 170, 760, 440)  # tank
    d.polygon([(240, 470), (800, 470), (780, 560), (700, 620), (640, 700), (660, 840), (400, 840),
               (420, 700), (300, 620), (250, 560)])  # bowl
    d.rectangle(220, 440, 820, 470)  # seat
    return d


SYMBOLS = {"SYM1": hands, "SYM2": surface, "SYM3": bed, "SYM4": instrument, "SYM5": laundry,
           "SYM6": kitchen, "SYM7": sanitary}


def main():
    for code, draw in SYMBOLS.items():
        wmf = os.path.join(OUT, code + ".wmf")
        with open(wmf, "wb") as f:
            f.write(draw().data())
        subprocess.run(["wmf2gd", "-t", "jpeg", "--maxwidth=96", "--maxheight=96", "--maxpect", "-o",
                        os.path.join(OUT, code + ".jpg"), wmf], check=True, stderr=subprocess.DEVNULL)


if __name__ == "__main__":
    main()
