"""Shared pieces of the art recipes: an SVG document builder, colour arithmetic and the
lighting of the three times of day.

Every recipe builds an Svg, draws into it with plain shapes and returns its text; rsvg-convert
turns the text into the PNG. Coordinates are pixels of the output picture, y down.
"""

import math


# --- colours -------------------------------------------------------------------------------

def rgb(color):
    """'#rrggbb' -> (r, g, b) as 0..255 ints."""
    color = color.lstrip('#')
    return tuple(int(color[i:i + 2], 16) for i in (0, 2, 4))


def hexcolor(r, g, b):
    clamp = lambda v: max(0, min(255, int(round(v))))
    return '#%02x%02x%02x' % (clamp(r), clamp(g), clamp(b))


def mix(a, b, t):
    """The colour t of the way from a to b."""
    ra, ga, ba = rgb(a)
    rb, gb, bb = rgb(b)
    return hexcolor(ra + (rb - ra) * t, ga + (gb - ga) * t, ba + (bb - ba) * t)


def lighten(color, t):
    return mix(color, '#ffffff', t)


def darken(color, t):
    return mix(color, '#000000', t)


def grey(value):
    return hexcolor(value, value, value)


class Light:
    """The lighting of a time of day: every surface colour is multiplied by `multiply`, then
    moved `haze` of the way towards `haze_color` (the air). Lamps and lit windows keep their
    own colours (`glow` says whether they shine)."""

    def __init__(self, name, multiply, haze_color, haze, glow):
        self.name = name
        self.multiply = multiply
        self.haze_color = haze_color
        self.haze = haze
        self.glow = glow

    def __call__(self, color):
        r, g, b = rgb(color)
        mr, mg, mb = self.multiply
        lit = hexcolor(r * mr, g * mg, b * mb)
        return mix(lit, self.haze_color, self.haze)


LIGHTS = {
    'day': Light('day', (1.0, 1.0, 1.0), '#ffffff', 0.0, False),
    'evening': Light('evening', (1.0, 0.80, 0.70), '#f4a273', 0.16, True),
    'night': Light('night', (0.34, 0.38, 0.58), '#1a2448', 0.22, True),
}

# Sky gradients (top to horizon) and the colour of the sea under them.
SKIES = {
    'day': ['#5fb4e8', '#9fd5f2', '#e3f4fb'],
    'evening': ['#40407e', '#b5607a', '#f0936b', '#fbd08a'],
    'night': ['#070d26', '#142150', '#2d3f72'],
}

SEAS = {
    'day': ['#4aa6d2', '#2a78a8'],
    'evening': ['#d98a74', '#6c4f78'],
    'night': ['#22386a', '#0d1a3a'],
}

LAMP = '#ffd88a'        # warm electric light
LAMP_CORE = '#fff4d6'
WINDOW_LIT = '#ffc965'


# --- the document --------------------------------------------------------------------------

def fmt(value):
    if isinstance(value, float):
        text = ('%.2f' % value).rstrip('0').rstrip('.')
        return text if text not in ('-0', '') else '0'
    return str(value)


def attrs(**kw):
    parts = []
    for key, value in kw.items():
        if value is None:
            continue
        name = key.rstrip('_').replace('_', '-')
        parts.append('%s="%s"' % (name, fmt(value)))
    return ' '.join(parts)


def points(pts):
    return ' '.join('%s,%s' % (fmt(float(x)), fmt(float(y))) for x, y in pts)


class Svg:
    def __init__(self, width, height):
        self.width = width
        self.height = height
        self.defs = []
        self.body = []
        self._ids = 0

    def _id(self, prefix):
        self._ids += 1
        return '%s%d' % (prefix, self._ids)

    # Gradients return a fill value "url(#id)".
    def linear(self, stops, x1=0, y1=0, x2=0, y2=1, user=False):
        gid = self._id('g')
        units = ' gradientUnits="userSpaceOnUse"' if user else ''
        self.defs.append('<linearGradient id="%s" x1="%s" y1="%s" x2="%s" y2="%s"%s>%s</linearGradient>' % (
            gid, fmt(x1), fmt(y1), fmt(x2), fmt(y2), units, self._stops(stops)))
        return 'url(#%s)' % gid

    def radial(self, stops, cx=0.5, cy=0.5, r=0.5, user=False):
        gid = self._id('g')
        units = ' gradientUnits="userSpaceOnUse"' if user else ''
        self.defs.append('<radialGradient id="%s" cx="%s" cy="%s" r="%s"%s>%s</radialGradient>' % (
            gid, fmt(cx), fmt(cy), fmt(r), units, self._stops(stops)))
        return 'url(#%s)' % gid

    @staticmethod
    def _stops(stops):
        """stops: list of colours (evenly spaced) or of (offset, colour[, opacity])."""
        out = []
        n = len(stops)
        for i, stop in enumerate(stops):
            if isinstance(stop, str):
                offset, color, opacity = (i / (n - 1) if n > 1 else 0), stop, 1
            elif len(stop) == 2:
                offset, color, opacity = stop[0], stop[1], 1
            else:
                offset, color, opacity = stop
            out.append('<stop offset="%s" stop-color="%s" stop-opacity="%s"/>' % (
                fmt(float(offset)), color, fmt(float(opacity))))
        return ''.join(out)

    def blur(self, deviation):
        fid = self._id('f')
        self.defs.append('<filter id="%s" x="-50%%" y="-50%%" width="200%%" height="200%%">'
                         '<feGaussianBlur stdDeviation="%s"/></filter>' % (fid, fmt(float(deviation))))
        return 'url(#%s)' % fid

    def clip(self, inner):
        cid = self._id('c')
        self.defs.append('<clipPath id="%s">%s</clipPath>' % (cid, inner))
        return 'url(#%s)' % cid

    def add(self, text):
        self.body.append(text)

    def rect(self, x, y, w, h, fill, **kw):
        self.add('<rect %s/>' % attrs(x=x, y=y, width=w, height=h, fill=fill, **kw))

    def circle(self, cx, cy, r, fill, **kw):
        self.add('<circle %s/>' % attrs(cx=cx, cy=cy, r=r, fill=fill, **kw))

    def ellipse(self, cx, cy, rx, ry, fill, **kw):
        self.add('<ellipse %s/>' % attrs(cx=cx, cy=cy, rx=rx, ry=ry, fill=fill, **kw))

    def poly(self, pts, fill, **kw):
        self.add('<polygon points="%s" %s/>' % (points(pts), attrs(fill=fill, **kw)))

    def line(self, x1, y1, x2, y2, stroke, width=2, **kw):
        self.add('<line %s/>' % attrs(x1=x1, y1=y1, x2=x2, y2=y2, stroke=stroke, stroke_width=width, **kw))

    def polyline(self, pts, stroke, width=2, **kw):
        self.add('<polyline points="%s" %s/>' % (points(pts), attrs(
            fill='none', stroke=stroke, stroke_width=width, stroke_linecap='round', stroke_linejoin='round', **kw)))

    def path(self, d, fill, **kw):
        self.add('<path d="%s" %s/>' % (d, attrs(fill=fill, **kw)))

    def text(self, x, y, content, size, fill, anchor='middle', weight='bold', family="'Migu 1C'", **kw):
        self.add('<text %s>%s</text>' % (attrs(x=x, y=y, font_size=size, fill=fill, text_anchor=anchor,
                                                font_weight=weight, font_family=family, **kw), content))

    def group(self, inner=None, **kw):
        """Opens a group; close it with end(). With `inner` (a function) draws it inside."""
        self.add('<g %s>' % attrs(**kw))
        if inner is not None:
            inner()
            self.end()

    def end(self):
        self.add('</g>')

    def __str__(self):
        return ('<?xml version="1.0" encoding="UTF-8"?>\n'
                '<svg xmlns="http://www.w3.org/2000/svg" width="%d" height="%d" viewBox="0 0 %d %d">\n'
                '<defs>%s</defs>\n%s\n</svg>\n') % (
                    self.width, self.height, self.width, self.height, '\n'.join(self.defs), '\n'.join(self.body))


# --- small shared drawings -----------------------------------------------------------------

class Random:
    """A tiny deterministic generator (the same picture on every build and machine)."""

    def __init__(self, seed):
        self.state = (seed * 2654435761 + 12345) & 0xffffffff or 1

    def next(self):
        # xorshift32
        x = self.state
        x ^= (x << 13) & 0xffffffff
        x ^= x >> 17
        x ^= (x << 5) & 0xffffffff
        self.state = x & 0xffffffff
        return self.state / 4294967296.0

    def uniform(self, a, b):
        return a + (b - a) * self.next()

    def choice(self, items):
        return items[int(self.next() * len(items)) % len(items)]


def sky(svg, time, top=0, bottom=None):
    bottom = svg.height if bottom is None else bottom
    svg.rect(0, top, svg.width, bottom - top, svg.linear(SKIES[time]))
    if time == 'night':
        stars(svg, 60, top, top + (bottom - top) * 0.8, seed=7)


def stars(svg, count, top, bottom, seed=1):
    rnd = Random(seed)
    for _ in range(count):
        x = rnd.uniform(0, svg.width)
        y = rnd.uniform(top, bottom)
        r = rnd.uniform(0.8, 2.2)
        svg.circle(x, y, r, '#ffffff', opacity=rnd.uniform(0.35, 0.95))


def sun_or_moon(svg, time, x, y, scale=1.0):
    if time == 'day':
        svg.circle(x, y, 70 * scale, '#fffbe8', opacity=0.35)
        svg.circle(x, y, 42 * scale, '#fffdf2')
    elif time == 'evening':
        svg.circle(x, y, 110 * scale, '#ffd18a', opacity=0.35)
        svg.circle(x, y, 56 * scale, '#ffb15e')
    else:
        svg.circle(x, y, 60 * scale, '#dfe8ff', opacity=0.12)
        svg.circle(x, y, 30 * scale, '#f4f2e4')
        svg.circle(x + 11 * scale, y - 6 * scale, 25 * scale, SKIES['night'][1])


def clouds(svg, time, seed, top, bottom, count=4):
    rnd = Random(seed)
    color = {'day': '#ffffff', 'evening': '#f6b69a', 'night': '#3a4a7c'}[time]
    opacity = {'day': 0.85, 'evening': 0.7, 'night': 0.5}[time]
    for _ in range(count):
        x = rnd.uniform(-40, svg.width)
        y = rnd.uniform(top, bottom)
        w = rnd.uniform(120, 240)
        svg.group(opacity=opacity)
        svg.ellipse(x, y, w * 0.5, 20, color)
        svg.ellipse(x - w * 0.15, y - 16, w * 0.22, 22, color)
        svg.ellipse(x + w * 0.12, y - 22, w * 0.25, 26, color)
        svg.end()


def sea(svg, time, top, bottom, seed=3, light=None):
    svg.rect(0, top, svg.width, bottom - top, svg.linear(SEAS[time]))
    rnd = Random(seed)
    sparkle = {'day': '#ffffff', 'evening': '#ffd7a0', 'night': '#8fa6d8'}[time]
    rows = int((bottom - top) / 14)
    for i in range(rows):
        y = top + 6 + i * 14 + rnd.uniform(-3, 3)
        depth = (y - top) / max(1.0, bottom - top)
        for _ in range(2 + int(depth * 3)):
            x = rnd.uniform(-20, svg.width)
            w = rnd.uniform(12, 40) * (0.5 + depth)
            svg.rect(x, y, w, 1.5 + depth * 2, sparkle, opacity=0.25 + 0.3 * (1 - depth), rx=1)


def lighthouse(svg, x, base, height, light, lit=False, beam_side=1, stripe='#c8483c'):
    """A lighthouse standing on `base` with its foot centred on x."""
    w_bottom = height * 0.22
    w_top = height * 0.14
    top = base - height
    body = light('#f6f2ea')
    svg.poly([(x - w_bottom / 2, base), (x + w_bottom / 2, base), (x + w_top / 2, top), (x - w_top / 2, top)], body)
    for band in (0.25, 0.6):
        y0 = base - height * band
        y1 = y0 - height * 0.1
        def half(y):
            return (w_bottom + (w_top - w_bottom) * (base - y) / height) / 2
        svg.poly([(x - half(y0), y0), (x + half(y0), y0), (x + half(y1), y1), (x - half(y1), y1)], light(stripe))
    # gallery, lantern room and roof
    svg.rect(x - w_top * 0.75, top - height * 0.03, w_top * 1.5, height * 0.03, light('#3c3c44'))
    room_h = height * 0.11
    lamp_color = LAMP_CORE if lit else light('#bcd7e0')
    if lit:
        svg.circle(x, top - height * 0.03 - room_h / 2, height * 0.35, LAMP, opacity=0.18)
        svg.circle(x, top - height * 0.03 - room_h / 2, height * 0.16, LAMP, opacity=0.35)
    svg.rect(x - w_top * 0.45, top - height * 0.03 - room_h, w_top * 0.9, room_h, lamp_color)
    svg.line(x, top - height * 0.03 - room_h, x, top - height * 0.03, light('#3c3c44'), width=max(1.0, height * 0.008))
    roof_y = top - height * 0.03 - room_h
    svg.poly([(x - w_top * 0.62, roof_y), (x + w_top * 0.62, roof_y), (x, roof_y - height * 0.09)], light(stripe))
    svg.circle(x, roof_y - height * 0.095, height * 0.012, light('#3c3c44'))
    if lit:
        cy = top - height * 0.03 - room_h / 2
        far = 900 * beam_side
        spread = height * 0.25
        svg.poly([(x, cy - 3), (x + far, cy - spread - 60), (x + far, cy + spread)], LAMP_CORE, opacity=0.22)


def cape(svg, x0, x1, base, height, light, color='#4c6b4a', seed=11):
    """A low headland seen across the bay: a smooth hump from x0 to x1 over `base`."""
    rnd = Random(seed)
    pts = [(x0, base)]
    steps = 10
    for i in range(steps + 1):
        t = i / steps
        bump = math.sin(t * math.pi) ** 0.7
        pts.append((x0 + (x1 - x0) * t, base - height * bump + rnd.uniform(-2, 2) * height * 0.05))
    pts.append((x1, base))
    svg.poly(pts, light(color))


def hills(svg, y, amplitude, color, seed, step=40):
    rnd = Random(seed)
    pts = [(0, svg.height), (0, y)]
    x = 0
    phase = rnd.uniform(0, 6)
    while x <= svg.width + step:
        pts.append((x, y - amplitude * (0.5 + 0.5 * math.sin(x / 130.0 + phase)) - rnd.uniform(0, amplitude * 0.25)))
        x += step
    pts.append((svg.width, svg.height))
    svg.poly(pts, color)


def fireworks(svg, cx, cy, radius, color, rays=24, seed=5):
    rnd = Random(seed)
    svg.circle(cx, cy, radius * 1.1, color, opacity=0.12)
    for i in range(rays):
        a = 2 * math.pi * i / rays + rnd.uniform(-0.05, 0.05)
        r0 = radius * 0.25
        r1 = radius * rnd.uniform(0.85, 1.0)
        svg.line(cx + math.cos(a) * r0, cy + math.sin(a) * r0, cx + math.cos(a) * r1, cy + math.sin(a) * r1,
                 color, width=3, stroke_linecap='round', opacity=0.9)
        svg.circle(cx + math.cos(a) * r1, cy + math.sin(a) * r1, 3.5, lighten(color, 0.5))


def rain(svg, count, seed, color='#9fb3d8', opacity=0.45, slant=0.25):
    rnd = Random(seed)
    for _ in range(count):
        x = rnd.uniform(-100, svg.width)
        y = rnd.uniform(-40, svg.height)
        length = rnd.uniform(30, 70)
        svg.line(x, y, x + length * slant, y + length, color, width=1.6, opacity=opacity)
