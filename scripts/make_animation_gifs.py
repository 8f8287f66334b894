#!/usr/bin/python3
"""Draws the looping preview pictures of the text and sticker animations.

Each preview shows a caption card (an orange card with two white text bars) entering
a dark frame with one motion, holding, then starting again. Frames are drawn here in
plain Python and encoded by ffmpeg into a small paletted GIF:

    scripts/make_animation_gifs.py [output folder]   (default: assets/animationgif)

The files are named by the motion they show ("output_slideright.gif" moves the card
to the right); which file a preset uses is decided in app/data/animation_data.cpp.
"""
import math
import os
import subprocess
import sys

W, H = 96, 72
FPS = 12
ENTER = 9     # frames of motion
HOLD = 9      # frames standing still
BG = (32, 38, 48)
CARD = (245, 130, 32)
BAR = (255, 255, 255)
CARD_W, CARD_H = 60, 30
CX, CY = (W - CARD_W) // 2, (H - CARD_H) // 2


def card_pixel(x, y):
    """Colour of the card at card coordinates, or None outside it."""
    if x < 0 or y < 0 or x >= CARD_W or y >= CARD_H:
        return None
    if 6 <= y < 12 and 6 <= x < CARD_W - 6:
        return BAR
    if 17 <= y < 23 and 12 <= x < CARD_W - 12:
        return BAR
    return CARD


def ease_out(p):
    return 1 - (1 - p) ** 3


def mix(a, b, k):
    return tuple(int(round(a[i] * (1 - k) + b[i] * k)) for i in range(3))


def frame(kind, p):
    """One frame of `kind` at progress p (0..1)."""
    rows = []
    for y in range(H):
        row = bytearray()
        for x in range(W):
            row += bytes(pixel(kind, p, x, y))
        rows.append(bytes(row))
    return b"".join(rows)


def pixel(kind, p, x, y):
    lx, ly = x - CX, y - CY
    if kind.startswith("fade"):
        c = card_pixel(lx, ly)
        return BG if c is None else mix(BG, c, p)
    if kind.startswith("slide") or kind.startswith("smooth"):
        q = p if kind.startswith("slide") else ease_out(p)
        travel = {"left": (1, 0), "right": (-1, 0), "up": (0, 1), "down": (0, -1)}
        direction = kind[5:] if kind.startswith("slide") else kind[6:]
        dx, dy = travel[direction]
        off = 1 - q
        c = card_pixel(lx - int(dx * off * (W + CARD_W) / 2), ly - int(dy * off * (H + CARD_H) / 2))
        return BG if c is None else c
    if kind == "zoomin":
        s = max(p, 0.02)
        c = card_pixel(int(CARD_W / 2 + (lx - CARD_W / 2) / s), int(CARD_H / 2 + (ly - CARD_H / 2) / s))
        return BG if c is None else c
    if kind == "squeezeh":
        s = max(p, 0.02)
        c = card_pixel(int(CARD_W / 2 + (lx - CARD_W / 2) / s), ly)
        return BG if c is None else c
    if kind == "pixelize":
        block = max(1, int(round((1 - p) * 12)))
        bx, by = (lx // block) * block, (ly // block) * block
        c = card_pixel(bx, by)
        if c is None:
            return BG
        return mix(BG, c, min(1.0, 0.25 + p))
    c = card_pixel(lx, ly)
    if c is None:
        return BG
    return c if revealed(kind, p, lx / CARD_W, ly / CARD_H) else BG


def revealed(kind, p, u, v):
    """Whether the card point (u, v in 0..1) is uncovered at progress p."""
    if kind == "circlecrop":
        return math.hypot(u - 0.5, (v - 0.5) * CARD_H / CARD_W) <= p * 0.56
    if kind == "rectcrop":
        return abs(u - 0.5) <= p / 2 and abs(v - 0.5) <= p / 2
    if kind == "dissolve":
        return ((int(u * CARD_W) * 37 + int(v * CARD_H) * 91) % 97) / 97 < p
    wipes = {
        "wipeleft": 1 - u, "wiperight": u, "wipeup": 1 - v, "wipedown": v,
        "wipetl": (u + v) / 2, "wipetr": (1 - u + v) / 2, "wipebl": (u + 1 - v) / 2, "wipebr": (2 - u - v) / 2,
    }
    return wipes[kind] <= p


KINDS = ["fade", "fadefast", "fadeslow", "slideleft", "slideright", "slideup", "slidedown",
         "smoothleft", "smoothright", "smoothup", "smoothdown", "zoomin", "circlecrop", "rectcrop",
         "wipeleft", "wiperight", "wipeup", "wipedown", "wipetl", "wipetr", "wipebl", "wipebr",
         "dissolve", "pixelize", "squeezeh"]


def frames_of(kind):
    enter = {"fadefast": 4, "fadeslow": 16}.get(kind, ENTER)
    out = [frame(kind, (i + 1) / enter) for i in range(enter)]
    out += [out[-1]] * HOLD
    return out


def encode(kind, folder):
    path = os.path.join(folder, "output_%s.gif" % kind)
    args = ["ffmpeg", "-v", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", "%dx%d" % (W, H),
            "-r", str(FPS), "-i", "-",
            "-vf", "split[a][b];[a]palettegen=max_colors=32:stats_mode=full[p];[b][p]paletteuse=dither=none",
            "-loop", "0", path]
    subprocess.run(args, input=b"".join(frames_of(kind)), check=True)
    return path


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "assets",
                                                                "animationgif")
    os.makedirs(folder, exist_ok=True)
    for kind in KINDS:
        path = encode(kind, folder)
        print("%s %d bytes" % (path, os.path.getsize(path)))


if __name__ == "__main__":
    main()
