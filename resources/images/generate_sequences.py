#!/usr/bin/env python3
"""Writes the image sequences and the other parametric drawings as SVG.

Each family comes from one drawing function with a parameter: the clock's
twelve ring segments and its face and hands, the typing dots of a message
bubble, the opening eye of the end screen, the toothed wheels and the
hexagons of the upload, the stacked discs of the code wheel and the
starfield behind the start screen.

The files are checked in beside this script. Run it after changing a
drawing; `--check` exits non-zero when a checked-in file differs from what
the script writes (the build's tests run it that way).
"""

import argparse
import math
import random
import sys
from pathlib import Path

BACKGROUND = "#0E1220"
PANEL = "#161C2E"
BORDER = "#3A4256"
RED = "#E0303A"
WARM_WHITE = "#F4F1EA"
CAPTION = "#C9CFDB"
BRASS = "#C8A45A"
BRASS_LIGHT = "#E3C884"
BRASS_DARK = "#8E7236"


def svg(width, height, body, defs=""):
    defs_block = f"  <defs>\n{defs}  </defs>\n" if defs else ""
    return (
        f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
        f'viewBox="0 0 {width} {height}">\n{defs_block}{body}</svg>\n'
    )


def f(value):
    """A coordinate with at most two decimals and no trailing zeros."""
    text = f"{value:.2f}".rstrip("0").rstrip(".")
    return "0" if text == "-0" else text


def polar(cx, cy, radius, degrees):
    """The point at `degrees` clockwise from twelve o'clock."""
    angle = math.radians(degrees)
    return cx + radius * math.sin(angle), cy - radius * math.cos(angle)


def annulus_segment(cx, cy, inner, outer, start, end):
    x0, y0 = polar(cx, cy, outer, start)
    x1, y1 = polar(cx, cy, outer, end)
    x2, y2 = polar(cx, cy, inner, end)
    x3, y3 = polar(cx, cy, inner, start)
    large = 1 if end - start > 180 else 0
    return (
        f"M{f(x0)} {f(y0)} A{f(outer)} {f(outer)} 0 {large} 1 {f(x1)} {f(y1)} "
        f"L{f(x2)} {f(y2)} A{f(inner)} {f(inner)} 0 {large} 0 {f(x3)} {f(y3)} Z"
    )


def circle_path(cx, cy, radius):
    """A full circle as a path, for even-odd cut-outs."""
    return (
        f"M{f(cx - radius)} {f(cy)} A{f(radius)} {f(radius)} 0 1 0 {f(cx + radius)} {f(cy)} "
        f"A{f(radius)} {f(radius)} 0 1 0 {f(cx - radius)} {f(cy)} Z"
    )


def gear_path(cx, cy, root, tip, teeth, phase=0.0):
    """A toothed outline: each tooth a trapezoid between `root` and `tip`."""
    points = []
    pitch = 360.0 / teeth
    for i in range(teeth):
        a = phase + i * pitch
        for radius, offset in ((root, -0.5), (tip, -0.3), (tip, 0.05), (root, 0.25)):
            points.append(polar(cx, cy, radius, a + offset * pitch))
    return "M" + " L".join(f"{f(x)} {f(y)}" for x, y in points) + " Z"


# The clock: a 260-point face, its hands on the same canvas (so that a hand
# rotates about the face's centre), and twelve ring segments around it.
CLOCK = 260


def clock_face():
    c = CLOCK / 2
    ticks = []
    for minute in range(60):
        hour = minute % 5 == 0
        inner = 84 if hour else 92
        x0, y0 = polar(c, c, inner, minute * 6)
        x1, y1 = polar(c, c, 97, minute * 6)
        colour, width = (BRASS, 4) if hour else (CAPTION, 1.5)
        ticks.append(
            f'    <line x1="{f(x0)}" y1="{f(y0)}" x2="{f(x1)}" y2="{f(y1)}" stroke="{colour}" '
            f'stroke-width="{width}" stroke-linecap="round"/>\n'
        )
    defs = (
        '    <radialGradient id="face" cx="0.5" cy="0.42" r="0.6">\n'
        f'      <stop offset="0" stop-color="#222A40"/>\n      <stop offset="1" stop-color="{PANEL}"/>\n'
        "    </radialGradient>\n"
    )
    body = (
        f'  <circle cx="{f(c)}" cy="{f(c)}" r="103" fill="url(#face)" stroke="{BRASS}" stroke-width="4"/>\n'
        f'  <circle cx="{f(c)}" cy="{f(c)}" r="76" fill="none" stroke="{BORDER}" stroke-width="1"/>\n'
        "  <g>\n" + "".join(ticks) + "  </g>\n"
    )
    return svg(CLOCK, CLOCK, body, defs)


def clock_hand(length, width, tail, colour, counterweight=0.0):
    c = CLOCK / 2
    body = (
        f'  <line x1="{f(c)}" y1="{f(c + tail)}" x2="{f(c)}" y2="{f(c - length)}" stroke="{colour}" '
        f'stroke-width="{f(width)}" stroke-linecap="round"/>\n'
    )
    if counterweight:
        body += f'  <circle cx="{f(c)}" cy="{f(c + tail)}" r="{f(counterweight)}" fill="{colour}"/>\n'
    body += f'  <circle cx="{f(c)}" cy="{f(c)}" r="{f(max(width, 4) * 0.9)}" fill="{BRASS}"/>\n'
    return svg(CLOCK, CLOCK, body)


def clock_ring(index):
    c = CLOCK / 2
    start, end = index * 30 + 2.5, (index + 1) * 30 - 2.5
    body = f'  <path d="{annulus_segment(c, c, 110, 124, start, end)}" fill="{BRASS}"/>\n'
    mid_x, mid_y = polar(c, c, 117, (start + end) / 2)
    body += f'  <circle cx="{f(mid_x)}" cy="{f(mid_y)}" r="2" fill="{BRASS_LIGHT}"/>\n'
    return svg(CLOCK, CLOCK, body)


# The indicator line under a message bubble, and the three typing dots it
# turns into while the other side writes (frame 0: all dots resting).
LINE_W, LINE_H = 48, 12


def indicator_line():
    body = (
        f'  <line x1="6" y1="{LINE_H / 2}" x2="{LINE_W - 6}" y2="{LINE_H / 2}" stroke="{CAPTION}" '
        'stroke-width="2" stroke-linecap="round" stroke-opacity="0.6"/>\n'
    )
    return svg(LINE_W, LINE_H, body)


def typing_dots(active):
    body = ""
    for i in range(3):
        lit = i + 1 == active
        cy = LINE_H / 2 - (1.5 if lit else 0)
        body += (
            f'  <circle cx="{12 + 12 * i}" cy="{f(cy)}" r="{4 if lit else 3.2}" fill="{CAPTION}" '
            f'fill-opacity="{1 if lit else 0.4}"/>\n'
        )
    return svg(LINE_W, LINE_H, body)


# The eye of the end screen: frame a is shut, frame e wide open.
EYE_W, EYE_H = 200, 120


def eye_frame(openness):
    left, right, mid = (22, 60), (178, 60), 100
    lower = 96
    upper = lower - 124 * openness
    eye_shape = (
        f"M{left[0]} {left[1]} Q{mid} {f(upper)} {right[0]} {right[1]} "
        f"Q{mid} {lower} {left[0]} {left[1]} Z"
    )
    defs = f'    <clipPath id="opening"><path d="{eye_shape}"/></clipPath>\n'
    body = ""
    if openness > 0:
        iris_y = 54 + 6 * (1 - openness)
        body += (
            f'  <path d="{eye_shape}" fill="{WARM_WHITE}"/>\n'
            '  <g clip-path="url(#opening)">\n'
            f'    <circle cx="{mid}" cy="{f(iris_y)}" r="25" fill="{BRASS}"/>\n'
            f'    <circle cx="{mid}" cy="{f(iris_y)}" r="25" fill="none" stroke="{BRASS_DARK}" stroke-width="3"/>\n'
            f'    <circle cx="{mid}" cy="{f(iris_y)}" r="11" fill="{BACKGROUND}"/>\n'
            + (f'    <circle cx="{mid + 8}" cy="{f(iris_y - 8)}" r="4.5" fill="#FFFFFF"/>\n' if openness > 0.6 else "")
            + f'    <path d="M{left[0]} {left[1]} Q{mid} {f(upper)} {right[0]} {right[1]}" fill="none" '
            f'stroke="{BACKGROUND}" stroke-opacity="0.25" stroke-width="14"/>\n'
            "  </g>\n"
        )
    # Lashes grow from the upper lid (points on it for t in (0, 1)); they
    # point up while the eye is open and hang down once it is shut.
    lashes = ""
    for t in (0.2, 0.32, 0.44, 0.56, 0.68, 0.8):
        x = (1 - t) ** 2 * left[0] + 2 * (1 - t) * t * mid + t ** 2 * right[0]
        y = (1 - t) ** 2 * left[1] + 2 * (1 - t) * t * upper + t ** 2 * right[1]
        dx = (t - 0.5) * 14
        dy = -9 if openness > 0 else 9
        lashes += (
            f'  <line x1="{f(x)}" y1="{f(y)}" x2="{f(x + dx)}" y2="{f(y + dy)}" stroke="{WARM_WHITE}" '
            'stroke-width="2.5" stroke-linecap="round"/>\n'
        )
    body += (
        f'  <path d="M{left[0]} {left[1]} Q{mid} {lower} {right[0]} {right[1]}" fill="none" '
        f'stroke="{WARM_WHITE}" stroke-width="3" stroke-linecap="round"/>\n'
        f'  <path d="M{left[0]} {left[1]} Q{mid} {f(upper)} {right[0]} {right[1]}" fill="none" '
        f'stroke="{WARM_WHITE}" stroke-width="4" stroke-linecap="round"/>\n' + lashes
    )
    return svg(EYE_W, EYE_H, body, defs)


# The brass wheels of the upload and of the end screen.
def wheel(size, teeth, spokes):
    c = size / 2
    tip = c - 1
    root = tip - max(4.0, size * 0.07)
    rim = root - max(5.0, size * 0.09)
    hub = max(5.0, size * 0.12)
    holes = ""
    for i in range(spokes):
        a0 = i * 360 / spokes + 360 / spokes * 0.18
        a1 = (i + 1) * 360 / spokes - 360 / spokes * 0.18
        holes += " " + annulus_segment(c, c, hub + 3, rim, a0, a1)
    body = (
        f'  <path d="{gear_path(c, c, root, tip, teeth)}{holes}" fill="{BRASS}" fill-rule="evenodd" '
        f'stroke="{BRASS_DARK}" stroke-width="1"/>\n'
        f'  <circle cx="{f(c)}" cy="{f(c)}" r="{f(rim - 1.5)}" fill="none" stroke="{BRASS_LIGHT}" '
        'stroke-width="1" stroke-opacity="0.7"/>\n'
        f'  <circle cx="{f(c)}" cy="{f(c)}" r="{f(hub)}" fill="{BRASS_LIGHT}" stroke="{BRASS_DARK}" stroke-width="1"/>\n'
        f'  <circle cx="{f(c)}" cy="{f(c)}" r="{f(hub * 0.4)}" fill="{BACKGROUND}"/>\n'
    )
    return svg(size, size, body)


# The upload's hexagons: the dark outline that is always there and the lit
# one that fades in over it when its section is reached.
HEX_W, HEX_H = 44, 50


def hexagon_points(inset):
    cx, cy = HEX_W / 2, HEX_H / 2
    radius = HEX_H / 2 - inset
    return " ".join(f"{f(x)},{f(y)}" for x, y in (polar(cx, cy, radius, 60 * i) for i in range(6)))


def hexagon(lit):
    if lit:
        defs = (
            '    <linearGradient id="brass" x1="0" y1="0" x2="0" y2="1">\n'
            f'      <stop offset="0" stop-color="{BRASS_LIGHT}"/>\n      <stop offset="1" stop-color="{BRASS}"/>\n'
            "    </linearGradient>\n"
        )
        body = (
            f'  <polygon points="{hexagon_points(2)}" fill="url(#brass)" stroke="{BRASS_DARK}" stroke-width="2" '
            'stroke-linejoin="round"/>\n'
            f'  <polygon points="{hexagon_points(9)}" fill="none" stroke="#FFFFFF" stroke-opacity="0.45" '
            'stroke-width="1.5" stroke-linejoin="round"/>\n'
        )
        return svg(HEX_W, HEX_H, body, defs)
    body = (
        f'  <polygon points="{hexagon_points(2)}" fill="{PANEL}" stroke="{BRASS}" stroke-width="2.5" '
        'stroke-linejoin="round"/>\n'
        f'  <polygon points="{hexagon_points(9)}" fill="none" stroke="{BRASS}" stroke-opacity="0.35" '
        'stroke-width="1" stroke-linejoin="round"/>\n'
    )
    return svg(HEX_W, HEX_H, body)


# The code wheel: nine discs of one size stacked on one centre. Some turn
# with the wheel, some against it, some stay; the letter ring carries the
# eight letters so that turning the wheel by i x 45 degrees clockwise brings
# letter i under the mark at the top.
DISC = 240
LETTERS = "ABCDEFGH"


def code_disc(part):
    c = DISC / 2
    defs = ""
    if part == "1a":  # outer toothed ring, turns with the wheel
        body = (
            f'  <path d="{gear_path(c, c, 110, 119, 40)} {circle_path(c, c, 100)}" fill="{BRASS}" '
            f'fill-rule="evenodd" stroke="{BRASS_DARK}" stroke-width="1"/>\n'
        )
    elif part == "1b":  # fixed bezel with the reading mark
        x0, y0 = c - 9, 3
        body = (
            f'  <path d="{circle_path(c, c, 106)} {circle_path(c, c, 90)}" fill="{PANEL}" fill-rule="evenodd" '
            f'stroke="{BORDER}" stroke-width="1.5"/>\n'
            f'  <path d="M{f(x0)} {y0} L{f(c + 9)} {y0} L{f(c)} 20 Z" fill="{RED}" stroke="{WARM_WHITE}" '
            'stroke-width="1.5" stroke-linejoin="round"/>\n'
        )
    elif part == "1c":  # fine tick ring, turns against the wheel
        ticks = "".join(
            f'    <line x1="{f(polar(c, c, 92, a * 7.5)[0])}" y1="{f(polar(c, c, 92, a * 7.5)[1])}" '
            f'x2="{f(polar(c, c, 98 if a % 2 else 100, a * 7.5)[0])}" '
            f'y2="{f(polar(c, c, 98 if a % 2 else 100, a * 7.5)[1])}"/>\n'
            for a in range(48)
        )
        body = f'  <g stroke="{CAPTION}" stroke-opacity="0.7" stroke-width="1.5" stroke-linecap="round">\n{ticks}  </g>\n'
    elif part == "2a":  # the letter ring, turns with the wheel
        letters = ""
        for i, letter in enumerate(LETTERS):
            angle = -45 * i
            x, y = polar(c, c, 73, angle)
            letters += (
                f'    <text x="{f(x)}" y="{f(y)}" transform="rotate({angle} {f(x)} {f(y)})">{letter}</text>\n'
            )
            sx0, sy0 = polar(c, c, 60, angle + 22.5)
            sx1, sy1 = polar(c, c, 86, angle + 22.5)
            letters += (
                f'    <line x1="{f(sx0)}" y1="{f(sy0)}" x2="{f(sx1)}" y2="{f(sy1)}" stroke="{BORDER}" '
                'stroke-width="1.5"/>\n'
            )
        body = (
            f'  <path d="{circle_path(c, c, 89)} {circle_path(c, c, 57)}" fill="#1D2438" fill-rule="evenodd" '
            f'stroke="{BRASS}" stroke-width="2"/>\n'
            f'  <g font-family="Noto Sans" font-weight="bold" font-size="24" fill="{WARM_WHITE}" '
            'text-anchor="middle" dominant-baseline="central">\n'
            f"{letters}  </g>\n"
        )
    elif part == "3a":  # inner gear, turns against the wheel
        body = (
            f'  <path d="{gear_path(c, c, 47, 55, 20)} {circle_path(c, c, 38)}" fill="{BRASS_DARK}" '
            f'fill-rule="evenodd" stroke="{BRASS}" stroke-width="1"/>\n'
        )
    elif part == "4a":  # spokes, turn with the wheel
        spokes = ""
        for i in range(3):
            x0, y0 = polar(c, c, 14, i * 120)
            x1, y1 = polar(c, c, 40, i * 120)
            spokes += (
                f'  <line x1="{f(x0)}" y1="{f(y0)}" x2="{f(x1)}" y2="{f(y1)}" stroke="{BRASS}" '
                'stroke-width="7" stroke-linecap="round"/>\n'
            )
        body = spokes
    elif part == "4b":  # fixed inner ring
        body = f'  <circle cx="{f(c)}" cy="{f(c)}" r="27" fill="none" stroke="{BRASS_LIGHT}" stroke-width="3"/>\n'
    elif part == "4c":  # eight marks, one per letter, turn with the wheel
        marks = ""
        for i in range(8):
            x, y = polar(c, c, 20, -45 * i)
            marks += f'  <circle cx="{f(x)}" cy="{f(y)}" r="{3 if i else 4}" fill="{RED if i == 0 else CAPTION}"/>\n'
        body = marks
    elif part == "4d":  # fixed hub cap
        defs = (
            '    <radialGradient id="cap" cx="0.4" cy="0.35" r="0.7">\n'
            f'      <stop offset="0" stop-color="{BRASS_LIGHT}"/>\n      <stop offset="1" stop-color="{BRASS_DARK}"/>\n'
            "    </radialGradient>\n"
        )
        body = (
            f'  <circle cx="{f(c)}" cy="{f(c)}" r="13" fill="url(#cap)" stroke="{BRASS_DARK}" stroke-width="1"/>\n'
            f'  <circle cx="{f(c)}" cy="{f(c)}" r="3" fill="{BACKGROUND}"/>\n'
        )
    else:
        raise ValueError(part)
    return svg(DISC, DISC, body, defs)


def starfield():
    width, height = 375, 812
    rng = random.Random(20260412)
    stars = ""
    for _ in range(140):
        x, y = rng.uniform(0, width), rng.uniform(0, height)
        r = rng.choice((0.5, 0.6, 0.7, 0.8, 1.0, 1.3))
        opacity = rng.uniform(0.25, 0.85)
        colour = rng.choice((CAPTION, CAPTION, WARM_WHITE, BRASS_LIGHT))
        stars += f'  <circle cx="{f(x)}" cy="{f(y)}" r="{r}" fill="{colour}" fill-opacity="{f(opacity)}"/>\n'
    defs = (
        '    <linearGradient id="sky" x1="0" y1="0" x2="0" y2="1">\n'
        '      <stop offset="0" stop-color="#121831"/>\n'
        f'      <stop offset="1" stop-color="{BACKGROUND}"/>\n'
        "    </linearGradient>\n"
    )
    body = f'  <rect width="{width}" height="{height}" fill="url(#sky)"/>\n' + stars
    return svg(width, height, body, defs)


def drawings():
    out = {"timeClock0": clock_face()}
    out["timeClock1"] = clock_hand(58, 7, 12, WARM_WHITE)
    out["timeClock2"] = clock_hand(88, 5, 14, WARM_WHITE)
    out["timeClock3"] = clock_hand(96, 2, 24, WARM_WHITE, counterweight=4.5)
    for i in range(12):
        out[f"timeCircle{i}"] = clock_ring(i)
    out["line"] = indicator_line()
    for i in range(4):
        out[f"writing{i}"] = typing_dots(i)
    for i, letter in enumerate("abcde"):
        out[f"endscreenAnimationEye03{letter}"] = eye_frame(i / 4)
    out["wheelLarge"] = wheel(120, 24, 6)
    out["wheelMedium"] = wheel(84, 16, 5)
    out["wheelSmall"] = wheel(52, 12, 4)
    out["hexagonDark"] = hexagon(False)
    out["hexagonLit"] = hexagon(True)
    for part in ("1a", "1b", "1c", "2a", "3a", "4a", "4b", "4c", "4d"):
        out[f"codeDisc{part}"] = code_disc(part)
    out["starfield"] = starfield()
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--out", type=Path, default=Path(__file__).resolve().parent)
    parser.add_argument("--check", action="store_true", help="compare with the files instead of writing them")
    args = parser.parse_args()
    stale = []
    for name, text in drawings().items():
        path = args.out / f"{name}.svg"
        if args.check:
            if not path.is_file() or path.read_text(encoding="utf-8") != text:
                stale.append(path.name)
        elif not path.is_file() or path.read_text(encoding="utf-8") != text:
            path.write_text(text, encoding="utf-8")
    if stale:
        print("out of date, run generate_sequences.py: " + ", ".join(stale), file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
