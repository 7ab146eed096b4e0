#!/usr/bin/env python3
"""Draws the two built-in preview backgrounds: a still of a landscape at dusk.

The preview shows a subtitle over something that looks like a video frame, so that text, outline and
antialias colours can be judged against bright sky, dark ground and busy texture at once. The output is
deterministic (a fixed hash stands in for randomness) and uses the standard library only.

    make_backgrounds.py OUTPUT_DIR

writes PreviewPal720x576.bmp (1,244,214 bytes) and PreviewNtsc720x480.bmp (1,036,854 bytes): uncompressed
24-bit Windows bitmaps, bottom-up rows of blue, green, red bytes.
"""

import math
import os
import struct
import sys

WIDTH = 720
FRAMES = (("PreviewPal720x576.bmp", 576), ("PreviewNtsc720x480.bmp", 480))

FILE_HEADER_SIZE = 14
INFO_HEADER_SIZE = 40
BITS_PER_PIXEL = 24
PIXELS_PER_METRE = 2835  # 72 dpi, what most tools write


def hash01(x, y, seed):
    """A repeatable pseudo-random value in [0, 1) for an integer lattice point."""
    h = (x * 374761393 + y * 668265263 + seed * 2147483647) & 0xFFFFFFFF
    h = ((h ^ (h >> 13)) * 1274126177) & 0xFFFFFFFF
    return ((h ^ (h >> 16)) & 0xFFFF) / 65536.0


def value_noise(u, v, seed):
    """Smoothly interpolated lattice noise, u and v in lattice units."""
    x0, y0 = math.floor(u), math.floor(v)
    fx, fy = u - x0, v - y0
    sx, sy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)
    a = hash01(x0, y0, seed)
    b = hash01(x0 + 1, y0, seed)
    c = hash01(x0, y0 + 1, seed)
    d = hash01(x0 + 1, y0 + 1, seed)
    top = a + (b - a) * sx
    bottom = c + (d - c) * sx
    return top + (bottom - top) * sy


def fractal(u, v, seed, octaves=4):
    total, amplitude, norm = 0.0, 1.0, 0.0
    for octave in range(octaves):
        total += amplitude * value_noise(u, v, seed + octave * 17)
        norm += amplitude
        u, v, amplitude = u * 2.0, v * 2.0, amplitude * 0.5
    return total / norm


def mix(c1, c2, t):
    t = min(max(t, 0.0), 1.0)
    return tuple(a + (b - a) * t for a, b in zip(c1, c2))


def ridge(xn, seed, base, amplitude, scale):
    """Height (0 top, 1 bottom of the frame) of a range of hills at the normalised column xn."""
    return base - amplitude * (fractal(xn * scale, 0.5, seed, 5) - 0.5) * 2.0


SKY_TOP = (28, 52, 110)
SKY_MID = (110, 140, 200)
HORIZON = (250, 190, 130)
SUN = (255, 246, 210)
MOUNTAIN = (92, 104, 140)
HILL_FAR = (70, 110, 72)
HILL_NEAR = (44, 84, 40)
FIELD_DARK = (34, 58, 26)
FIELD_LIGHT = (120, 128, 60)
LAKE = (60, 90, 140)


def scene(height):
    """Rows of (r, g, b) tuples, top row first."""
    sun_x, sun_y, sun_r = 0.70, 0.36, 0.045
    aspect = WIDTH / height
    mountains = [ridge(x / WIDTH, 3, 0.45, 0.10, 3.0) for x in range(WIDTH)]
    far_hills = [ridge(x / WIDTH, 7, 0.55, 0.06, 5.0) for x in range(WIDTH)]
    near_hills = [ridge(x / WIDTH, 11, 0.68, 0.07, 2.5) for x in range(WIDTH)]
    rows = []
    for y in range(height):
        v = y / height
        row = []
        for x in range(WIDTH):
            u = x / WIDTH
            if v < mountains[x]:
                # Sky: deep blue overhead warming to the horizon, thin clouds, a sun with its glow.
                t = v / 0.45
                colour = mix(SKY_TOP, SKY_MID, t * 1.6) if t < 0.62 else mix(SKY_MID, HORIZON, (t - 0.62) / 0.38)
                cloud = fractal(u * 6.0, v * 18.0, 23)
                if cloud > 0.55:
                    colour = mix(colour, (235, 225, 230), (cloud - 0.55) * 2.2)
                d = math.hypot((u - sun_x) * aspect, v - sun_y)
                if d < sun_r:
                    colour = SUN
                else:
                    colour = mix(colour, SUN, 0.55 * math.exp(-(d - sun_r) * 9.0))
            elif v < far_hills[x]:
                # Distant mountains: hazy, lighter towards their foot.
                haze = (v - mountains[x]) / max(far_hills[x] - mountains[x], 1e-3)
                colour = mix(MOUNTAIN, HORIZON, 0.15 + 0.25 * haze)
                colour = mix(colour, (60, 70, 100), fractal(u * 40.0, v * 40.0, 31) * 0.35)
            elif v < near_hills[x]:
                shade = fractal(u * 30.0, v * 30.0, 41)
                colour = mix(HILL_FAR, (150, 160, 90), shade * 0.45)
            else:
                # Foreground fields in strips, with a lake that mirrors the sky on the left.
                depth = (v - near_hills[x]) / max(1.0 - near_hills[x], 1e-3)
                lake_edge = 0.32 + 0.05 * math.sin(v * 40.0)
                if u < lake_edge and depth < 0.45:
                    colour = mix(LAKE, HORIZON, 0.35 * (1.0 - depth) * fractal(u * 80.0, v * 6.0, 53))
                else:
                    strip = 0.5 + 0.5 * math.sin((u * 9.0 + depth * 3.0) * math.pi)
                    colour = mix(FIELD_DARK, FIELD_LIGHT, 0.25 + 0.45 * strip * fractal(u * 20.0, v * 12.0, 61))
                    colour = mix(colour, (20, 30, 14), depth * 0.55)
            # Film grain, so that flat areas do not look drawn.
            grain = (hash01(x, y, 97) - 0.5) * 14.0
            row.append(tuple(int(min(max(c + grain, 0.0), 255.0)) for c in colour))
        rows.append(row)
    return rows


def bmp_bytes(rows):
    height = len(rows)
    row_size = WIDTH * 3  # 2160, already a multiple of four: no row padding
    image_size = row_size * height
    offset = FILE_HEADER_SIZE + INFO_HEADER_SIZE
    out = bytearray()
    out += struct.pack("<2sIHHI", b"BM", offset + image_size, 0, 0, offset)
    out += struct.pack("<IiiHHIIiiII", INFO_HEADER_SIZE, WIDTH, height, 1, BITS_PER_PIXEL, 0, image_size,
                       PIXELS_PER_METRE, PIXELS_PER_METRE, 0, 0)
    for row in reversed(rows):  # bottom-up
        for r, g, b in row:
            out += bytes((b, g, r))
    return bytes(out)


def main(argv):
    if len(argv) != 2:
        sys.stderr.write("usage: make_backgrounds.py OUTPUT_DIR\n")
        return 2
    os.makedirs(argv[1], exist_ok=True)
    for name, height in FRAMES:
        data = bmp_bytes(scene(height))
        path = os.path.join(argv[1], name)
        with open(path + ".tmp", "wb") as f:
            f.write(data)
        os.replace(path + ".tmp", path)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
