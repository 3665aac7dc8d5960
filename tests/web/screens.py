"""Screens to compare: the runner's shots (8-bit indexed PNGs: each pixel its palette slot) and the
page's canvas or a browser screenshot (RGBA), and the runner run on a script."""
import os
import struct
import subprocess
import tempfile
import zlib

PULSE_SLOT = 2  # the hour marks' slot, whose colour steps with the clock's hundredths
WIDTH, HEIGHT = 640, 480


def _add_bytes(a, b, ones):
    """a + b byte by byte (mod 256) over whole rows at once, as big numbers: the low seven bits
    of each byte added without carrying into the next byte, the top bits put back by XOR."""
    n = len(a)
    x, y = int.from_bytes(a, "little"), int.from_bytes(b, "little")
    low = ones * 0x7F
    return (((x & low) + (y & low)) ^ ((x ^ y) & (ones << 7))).to_bytes(n, "little")


def _unfilter(raw, width, height, bpp):
    stride = width * bpp
    out = bytearray(stride * height)
    prev = bytearray(stride)
    ones = int.from_bytes(b"\x01" * stride, "little")
    pos = 0
    for y in range(height):
        kind = raw[pos]
        line = bytearray(raw[pos + 1:pos + 1 + stride])
        pos += 1 + stride
        if kind == 2:
            # The filter of Chromium's fast screenshots: a whole row in one addition.
            line = bytearray(_add_bytes(line, prev, ones))
        elif kind == 1:
            for i in range(bpp, stride):
                line[i] = (line[i] + line[i - bpp]) & 255
        elif kind == 3:
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                line[i] = (line[i] + ((left + prev[i]) >> 1)) & 255
        elif kind == 4:
            for i in range(stride):
                a = line[i - bpp] if i >= bpp else 0
                b = prev[i]
                c = prev[i - bpp] if i >= bpp else 0
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        out[y * stride:(y + 1) * stride] = line
        prev = line
    return bytes(out)


def read_png(data):
    """(width, height, kind, pixels, palette): kind 'indexed' (one byte a pixel) or 'rgba'."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, palette = 8, b"", None
    while pos < len(data):
        length, name = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        pos += 12 + length
        if name == b"IHDR":
            width, height, depth, colour, _, _, interlace = struct.unpack(">IIBBBBB", body)
            assert depth == 8 and interlace == 0, "only 8-bit, non-interlaced PNGs"
        elif name == b"PLTE":
            palette = [tuple(body[i:i + 3]) for i in range(0, len(body), 3)]
        elif name == b"IDAT":
            idat += body
    bpp = {3: 1, 2: 3, 6: 4}[colour]
    pixels = _unfilter(zlib.decompress(idat), width, height, bpp)
    if colour == 3:
        return width, height, "indexed", pixels, palette
    if colour == 2:
        rgba = bytearray(width * height * 4)
        rgba[0::4], rgba[1::4], rgba[2::4] = pixels[0::3], pixels[1::3], pixels[2::3]
        rgba[3::4] = b"\xff" * (width * height)
        pixels = bytes(rgba)
    return width, height, "rgba", pixels, None


class RunnerShot:
    def __init__(self, path):
        with open(path, "rb") as f:
            w, h, kind, self.slots, self.palette = read_png(f.read())
        assert (w, h, kind) == (WIDTH, HEIGHT, "indexed"), path
        self.name = os.path.basename(path)

    def rgba(self):
        table = [bytes(c) + b"\xff" for c in self.palette]
        return b"".join(table[s] for s in self.slots)


def pulse_colours():
    """The colours the pulsing slot can show: green from DAC 10 to 63, widened as hosts do."""
    return {(0, (d * 255 + 31) // 63, 0) for d in range(10, 64)}


def differences(page, shot, pulse_free=False, leave_out=None):
    """What differs between the page's RGBA (640 x 480) and a runner shot, as a list of strings
    (empty when they agree). pulse_free: the pulsing slot's pixels may show another colour of the
    pulse, but all the same one (a step that reached part of them would leave two). leave_out: a
    box (x0, y0, x1, y1), ends excluded, not compared (the pointer's arrow)."""
    if len(page) != WIDTH * HEIGHT * 4:
        return ["the page's picture is %d bytes, not 640 x 480 RGBA" % len(page)]
    expected = shot.rgba()
    if page == expected:
        return []
    wrong = 0
    first = None
    pulse_seen = set()
    for i in range(WIDTH * HEIGHT):
        got = page[4 * i:4 * i + 3]
        if got == expected[4 * i:4 * i + 3]:
            if shot.slots[i] == PULSE_SLOT:
                pulse_seen.add(tuple(got))
            continue
        x, y = i % WIDTH, i // WIDTH
        if leave_out and leave_out[0] <= x < leave_out[2] and leave_out[1] <= y < leave_out[3]:
            continue
        if pulse_free and shot.slots[i] == PULSE_SLOT:
            pulse_seen.add(tuple(got))
            continue
        wrong += 1
        if first is None:
            first = "(%d, %d) shows %s, the runner %s (slot %d)" % (x, y, tuple(got), tuple(expected[4 * i:4 * i + 3]),
                                                                   shot.slots[i])
    problems = []
    if wrong:
        problems.append("%d pixels differ from %s, first %s" % (wrong, shot.name, first))
    if pulse_free and len(pulse_seen) > 1:
        problems.append("the pulsing slot shows %d colours: %s" % (len(pulse_seen), sorted(pulse_seen)[:4]))
    if pulse_free and pulse_seen and not pulse_seen <= pulse_colours():
        problems.append("the pulsing slot shows %s, not a colour of the pulse" % sorted(pulse_seen))
    return problems


def undo_factor(rgba, width, left, top, factor):
    """The 640 x 480 picture at (left, top) of a screenshot whose pixels are factor x factor
    blocks, each block checked to be one colour; returns (picture, blocks that were not)."""
    out = bytearray(WIDTH * HEIGHT * 4)
    mixed = 0
    for y in range(HEIGHT):
        for x in range(WIDTH):
            base = ((top + y * factor) * width + left + x * factor) * 4
            px = rgba[base:base + 4]
            out[(y * WIDTH + x) * 4:(y * WIDTH + x) * 4 + 4] = px
            if factor > 1:
                for dy in range(factor):
                    row = ((top + y * factor + dy) * width + left + x * factor) * 4
                    if rgba[row:row + 4 * factor] != px * factor:
                        mixed += 1
                        break
    return bytes(out), mixed


def run_runner(runner, script, env_tz="UTC", almanac=False, options=()):
    """Runs orvantilex-script, with any further options, on a script whose shots name files
    relative to a fresh folder; returns (folder, event lines)."""
    folder = tempfile.mkdtemp(prefix="orv-web-ref-")
    text = script.replace("@", folder + "/")
    args = [runner] + (["--almanac"] if almanac else []) + list(options) + ["-"]
    r = subprocess.run(args, input=text.encode(), stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                       env=dict(os.environ, TZ=env_tz), timeout=120)
    if r.returncode != 0:
        raise RuntimeError("orvantilex-script failed: " + r.stderr.decode())
    return folder, r.stdout.decode().splitlines()


def blown_up_differences(rgba, width, box, origin, factor, shot):
    """Device pixels of a screenshot (RGBA, width pixels a row) inside box (x0, y0, x1, y1, ends
    excluded) that differ from what they must show: the runner's shot with every pixel a factor x
    factor block, its top-left corner at origin, on black. Returns (count, first wrong (x, y) or
    None)."""
    x0, y0, x1, y1 = box
    table = [bytes(c) + b"\xff" for c in shot.palette]
    black = b"\x00\x00\x00\xff"
    ox, oy = origin
    wrong, first = 0, None
    rows = {}
    for y in range(y0, y1):
        sy = (y - oy) // factor
        if 0 <= y - oy and sy < HEIGHT:
            want = rows.get(sy)
            if want is None:
                line = b"".join(table[s] * factor for s in shot.slots[sy * WIDTH:(sy + 1) * WIDTH])
                left, right = ox - x0, x1 - (ox + len(line) // 4)
                want = (black * max(0, left) + line[4 * max(0, -left):len(line) - 4 * max(0, -right)] +
                        black * max(0, right))
                rows[sy] = want
        else:
            want = black * (x1 - x0)
        got = rgba[4 * (y * width + x0):4 * (y * width + x1)]
        if got != want:
            for i in range(x1 - x0):
                if got[4 * i:4 * i + 3] != want[4 * i:4 * i + 3]:
                    wrong += 1
                    if first is None:
                        first = (x0 + i, y)
    return wrong, first
