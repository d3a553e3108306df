#!/usr/bin/env python3
"""Writes the steady fuzzer's seed corpus (fuzz/corpus/steady/): short runs
that settle, send, move to a second page and send again, in each frame layout,
and runs that meet the refusals. The bytes follow the order in which
steady_fuzz.cpp reads its input."""
import os
import struct
import sys

YUV_420_888, GRAY, BGR, RGB, NV21, UYVY, YUY2 = range(7)  # kFormats indices
PIXEL_BYTES = {GRAY: 1, BGR: 3, RGB: 3, NV21: 1, UYVY: 2, YUY2: 2}

# kFields order, and how to pick a field's value: keep (0), lo (100), hi (120),
# lo - 1 (130), hi + 1 (140), or in range (144 + even: the whole range).
FIELDS = ["cells", "cellRows", "average", "light", "adaptive", "threshold", "thresholdMin",
          "thresholdMax", "noiseFactor", "shake", "despeckle", "stillShare", "moveShare",
          "settleMs", "sendWaitMs", "guard", "guardLevel", "hand", "handShare", "sendWhole",
          "guardSearch", "guardPrint", "handFollow", "creepLevel", "handWatch", "quickLearn",
          "creepPace"]
LO = {"cells": 8, "cellRows": 1, "threshold": 1, "thresholdMin": 1, "thresholdMax": 1,
      "noiseFactor": 10, "guardLevel": 1, "handShare": 1}


def size(v):  # Input::size in its range form: how, then u16 offset from lo
    return bytes([0]) + struct.pack("<H", v - 1)


def settings(**over):
    if not over:
        return bytes([0])  # shipped
    out = bytes([32])
    for f in FIELDS:
        if f not in over:
            out += bytes([0])
        elif over[f] == "lo-1":
            out += bytes([130])
        elif over[f] == "hi+1":
            out += bytes([140])
        else:
            out += bytes([144]) + struct.pack("<H", over[f] - LO.get(f, 0))
    return out + bytes([0])  # size kept


def page(w, h, seed):
    """Text-like strokes on paper: dark runs on a bright ground."""
    px = bytearray()
    for y in range(h):
        for x in range(w):
            ink = ((x * 7 + y * 3 + seed * 11) // 5) % 4 == 0 and (y + seed) % 4 != 3
            px.append(40 if ink else 210)
    return bytes(px)


def frame(fmt, w, h, seed, pad=0, step=196, cap=0, planar_layout=0, clock=None):
    """One frame op: the frame, the clock step, the out capacity choice."""
    out = bytes([0, fmt]) + size(w) + size(h) + bytes([0])  # op, format, w, h, kept even
    luma = page(w, h, seed)
    pb = 1 if fmt == YUV_420_888 else PIXEL_BYTES[fmt]
    out += bytes([pad, 0])  # stride = row bytes + pad, length exact
    rows = h + h // 2 if fmt == NV21 else h
    body = bytearray()
    for y in range(rows):
        row = bytearray()
        for x in range(w):
            v = luma[min(y, h - 1) * w + x]
            if fmt in (BGR, RGB):
                row += bytes([v, v - 8 if v > 8 else v, v])
            elif fmt in (UYVY, YUY2):
                row += bytes([128, v]) if fmt == UYVY else bytes([v, 128])
            elif fmt == NV21 and y >= h:
                row.append(128 + (x & 1) * 4)
            else:
                row.append(v)
        body += row
        if y < rows - 1:
            body += bytes(pad)
    out += bytes(body) + bytes([0])  # data present
    if fmt == YUV_420_888:
        ps = 2 if planar_layout < 100 else 1
        out += bytes([planar_layout, pad, 0])  # layout, stride + pad, length exact
        cw = w // 2
        if ps == 2:
            rowbytes = 2 * (cw - 1) + 1
            stride = w + pad
            n = stride * (h // 2 - 1) + rowbytes + 1
            out += bytes((128 + (i & 3)) for i in range(n))
        else:
            stride = cw + pad
            n = stride * (h // 2 - 1) + cw
            out += bytes(120 for _ in range(n)) + bytes(136 for _ in range(n))
        out += bytes([0])  # both planes present
    if clock is not None:  # the clock set outright (a step of 240 and more)
        return out + bytes([255]) + struct.pack("<q", clock) + bytes([cap])
    return out + bytes([step, cap])


def settle_run(fmt, w, h, **kw):
    ops = b""
    for seed in (0, 5):  # a page, then a turn to another
        for _ in range(4):
            ops += frame(fmt, w, h, seed, **kw)
    return ops


def write(dirname, name, data):
    with open(os.path.join(dirname, name), "wb") as f:
        f.write(data)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    d = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "corpus", "steady")
    os.makedirs(d, exist_ok=True)
    start = bytes([1]) + settings() + bytes([0])  # clock, shipped settings, error wanted
    write(d, "settle-nv21-planes", start + settle_run(YUV_420_888, 32, 24, planar_layout=0))
    write(d, "settle-separate-planes-padded",
          start + settle_run(YUV_420_888, 32, 24, pad=3, planar_layout=150))
    write(d, "settle-grey-padded", start + settle_run(GRAY, 40, 30, pad=5))
    write(d, "settle-bgr", start + settle_run(BGR, 24, 18))
    write(d, "settle-nv21-packed", start + settle_run(NV21, 32, 24, pad=2))
    write(d, "settle-uyvy-odd", start + settle_run(UYVY, 33, 20))
    whole = bytes([1]) + settings(sendWhole=1, settleMs=60, sendWaitMs=0, cells=16) + bytes([0])
    write(d, "settle-whole-yuy2", whole + settle_run(YUY2, 32, 24, step=40))
    # Out buffers short (cap 200) and absent (cap 250), a clock going back
    # (step 220), then a frame that is taken.
    refused = (frame(GRAY, 32, 24, 0) + frame(GRAY, 32, 24, 0, cap=200) +
               frame(GRAY, 32, 24, 0, cap=250) + frame(GRAY, 32, 24, 0, step=220) +
               frame(GRAY, 32, 24, 0) + bytes([240, 0]) + frame(GRAY, 32, 24, 0))
    write(d, "refusals", start + refused)
    bad = (bytes([1]) + settings(cellRows="hi+1") + bytes([0]) + bytes([250]) +
           settings(thresholdMin=300, thresholdMax=200) + bytes([0]) + bytes([250]) +
           settings(cells="lo-1", handShare="hi+1") + bytes([1]) + bytes([250]) + settings() +
           bytes([0]) + frame(RGB, 16, 12, 0))
    write(d, "settings-refused", bad)
    # A square grid that fills every padded cell (8 x 8 cells of one pixel)
    # on a colour frame: the hand's background image is cleared whole.
    square = bytes([1]) + settings(cells=8) + bytes([0]) + frame(BGR, 8, 8, 0)
    write(d, "crash-square-grid-background-overrun", square)
    # Two frames stamped more than 2^63 ms apart, the later one later: the
    # time between them does not fit 64 bits.
    far = start + frame(GRAY, 16, 12, 0, clock=-(7 << 60)) + frame(GRAY, 16, 12, 0, clock=7 << 60)
    write(d, "crash-timestamps-far-apart", far)


if __name__ == "__main__":
    main()
