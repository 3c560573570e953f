"""The UI kit: one look for every screen. Cream paper, navy ink, a coral accent and the sea blue
of the harbour; rounded corners; a soft drop shadow under raised pieces.

    item=<name>       one of ITEMS

The stretchable pieces (text window, name plate, panel, header, buttons, choices, slider bars)
are nine-slice pictures: their corners lie inside the insets that README.md lists, and
everything between the insets is flat so that it stretches without showing.
"""

import math

from common import Svg, darken, lighten

NAVY = '#26314f'
NAVY_DEEP = '#1a2240'
CREAM = '#fff8ee'
PAPER = '#f4e9d8'
CORAL = '#e8788f'
CORAL_DEEP = '#c45a72'
SEA = '#3f7fa8'
GOLD = '#e0b050'
RUBY = '#d8304a'


def rounded(svg, x, y, w, h, r, fill, **kw):
    svg.rect(x, y, w, h, fill, rx=r, ry=r, **kw)


# --- stretchable pieces ------------------------------------------------------------------------

def text_window():
    svg = Svg(600, 240)
    rounded(svg, 2, 2, 596, 236, 26, NAVY_DEEP, opacity=0.84)
    rounded(svg, 10, 10, 580, 220, 20, 'none', stroke=CREAM, stroke_width=2.5, opacity=0.75)
    # a small lamp ornament in the top corners, inside the insets
    for x in (26, 574):
        svg.circle(x, 26, 4, GOLD)
    return svg


def name_plate():
    svg = Svg(350, 64)
    rounded(svg, 2, 2, 346, 60, 30, CORAL)
    rounded(svg, 7, 7, 336, 50, 25, 'none', stroke=CREAM, stroke_width=2.5)
    return svg


def panel():
    svg = Svg(160, 160)
    rounded(svg, 6, 10, 148, 146, 28, '#000000', opacity=0.18)
    rounded(svg, 4, 4, 148, 148, 28, CREAM, stroke=PAPER, stroke_width=4)
    rounded(svg, 14, 14, 128, 128, 20, 'none', stroke=CORAL, stroke_width=2, opacity=0.6)
    return svg


def panel_header():
    svg = Svg(160, 72)
    svg.path('M 0 28 Q 0 0 28 0 L 132 0 Q 160 0 160 28 L 160 72 L 0 72 Z', CORAL)
    svg.rect(0, 62, 160, 4, CORAL_DEEP)
    return svg


def field_box():
    # a sunken white field for typing: a navy rim, an inner shade along the top edge
    svg = Svg(120, 80)
    rounded(svg, 2, 2, 116, 76, 18, '#ffffff', stroke=NAVY, stroke_width=3)
    svg.rect(20, 5, 80, 4, NAVY, opacity=0.12)
    return svg


def button(color, pressed):
    svg = Svg(240, 88)
    deep = darken(color, 0.22)
    if pressed:
        # pushed down 4 pixels onto its shadow
        rounded(svg, 4, 8, 232, 76, 26, deep)
        rounded(svg, 4, 8, 232, 70, 26, darken(color, 0.1))
        rounded(svg, 12, 14, 216, 22, 11, lighten(color, 0.15), opacity=0.35)
    else:
        rounded(svg, 4, 10, 232, 76, 26, '#000000', opacity=0.15)
        rounded(svg, 4, 4, 232, 76, 26, deep)
        rounded(svg, 4, 4, 232, 70, 26, color)
        rounded(svg, 12, 10, 216, 24, 12, lighten(color, 0.35), opacity=0.45)
    return svg


def choice(kind, pressed):
    svg = Svg(560, 96)
    border = {'normal': NAVY, 'premium': GOLD}[kind]
    fill = CREAM if not pressed else lighten(CORAL, 0.7)
    rounded(svg, 4, 10, 552, 82, 30, '#000000', opacity=0.15)
    rounded(svg, 4, 4, 552, 82, 30, fill, stroke=border, stroke_width=4)
    if kind == 'premium':
        rounded(svg, 12, 12, 536, 66, 24, 'none', stroke=GOLD, stroke_width=2, opacity=0.7)
    return svg


def slider_bar(color, track):
    svg = Svg(400, 24)
    if track:
        rounded(svg, 1, 3, 398, 18, 9, NAVY, opacity=0.35)
        rounded(svg, 1, 3, 398, 18, 9, 'none', stroke=NAVY, stroke_width=2, opacity=0.6)
    else:
        rounded(svg, 1, 3, 398, 18, 9, color)
        rounded(svg, 6, 6, 388, 5, 3, lighten(color, 0.4), opacity=0.6)
    return svg


def slider_thumb():
    svg = Svg(48, 48)
    svg.circle(24, 26, 20, '#000000', opacity=0.2)
    svg.circle(24, 24, 20, CREAM, stroke=CORAL, stroke_width=5)
    svg.circle(24, 24, 6, CORAL)
    return svg


# --- icons ------------------------------------------------------------------------------------

def draw_ruby(svg, cx, cy, scale):
    """A cut gem centred on (cx, cy); scale 1 is 100 pixels wide."""
    def pt(x, y):
        return (cx + x * scale, cy + y * scale)
    outline = [pt(-50, -18), pt(-26, -42), pt(26, -42), pt(50, -18), pt(0, 46)]
    svg.poly(outline, RUBY, stroke=darken(RUBY, 0.4), stroke_width=max(1.5, 4 * scale), stroke_linejoin='round')
    svg.poly([pt(-50, -18), pt(50, -18), pt(26, -42), pt(-26, -42)], lighten(RUBY, 0.25))
    svg.poly([pt(-18, -18), pt(18, -18), pt(0, 46)], lighten(RUBY, 0.12))
    svg.poly([pt(-26, -42), pt(-10, -18), pt(-50, -18)], lighten(RUBY, 0.45))
    svg.poly([pt(-14, -36), pt(2, -36), pt(-6, -24)], '#ffffff', opacity=0.7)


def ticket(color, mark):
    svg = Svg(64, 64)
    svg.group(transform='rotate(-14 32 32)')
    d = ('M 6 16 L 58 16 L 58 26 A 6 6 0 0 0 58 38 L 58 48 L 6 48 L 6 38 A 6 6 0 0 0 6 26 Z')
    svg.path(d, color, stroke=darken(color, 0.4), stroke_width=2.5, stroke_linejoin='round')
    for y in range(20, 46, 6):
        svg.rect(43, y, 2, 3, darken(color, 0.35))
    if mark == 'star':
        star(svg, 25, 32, 9, CREAM)
    else:
        heart(svg, 25, 33, 9, CREAM)
    svg.end()
    return svg


def star(svg, cx, cy, r, fill, **kw):
    pts = []
    for i in range(10):
        a = -math.pi / 2 + i * math.pi / 5
        rr = r if i % 2 == 0 else r * 0.45
        pts.append((cx + math.cos(a) * rr, cy + math.sin(a) * rr))
    svg.poly(pts, fill, **kw)


def heart(svg, cx, cy, r, fill, **kw):
    svg.path('M %g %g C %g %g %g %g %g %g C %g %g %g %g %g %g Z' % (
        cx, cy + r, cx - r * 1.6, cy - r * 0.2, cx - r * 0.6, cy - r * 1.4, cx, cy - r * 0.5,
        cx + r * 0.6, cy - r * 1.4, cx + r * 1.6, cy - r * 0.2, cx, cy + r), fill, **kw)


def icon_ruby():
    svg = Svg(64, 64)
    draw_ruby(svg, 32, 32, 0.58)
    return svg


def icon_point():
    svg = Svg(64, 64)
    svg.circle(32, 34, 26, darken(GOLD, 0.3))
    svg.circle(32, 31, 26, GOLD, stroke=darken(GOLD, 0.4), stroke_width=2.5)
    svg.circle(32, 31, 19, 'none', stroke=lighten(GOLD, 0.45), stroke_width=2.5)
    # the letter P as a shape
    svg.path('M 25 44 L 25 19 L 35 19 C 44 19 44 33 35 33 L 29 33 L 29 44 Z M 29 23 L 29 29 L 35 29 '
             'C 39 29 39 23 35 23 Z', CREAM, fill_rule='evenodd', stroke=darken(GOLD, 0.45), stroke_width=1.5)
    return svg


# --- the in-story overlay buttons ------------------------------------------------------------------

def overlay(draw_icon):
    svg = Svg(96, 96)
    svg.circle(48, 50, 42, '#000000', opacity=0.2)
    svg.circle(48, 48, 42, NAVY_DEEP, opacity=0.8)
    svg.circle(48, 48, 38, 'none', stroke=CREAM, stroke_width=2, opacity=0.7)
    svg.group(transform='translate(48 48)')
    draw_icon(svg)
    svg.end()
    return svg


def gear(svg):
    teeth = []
    for i in range(16):
        a = i * math.pi / 8
        r = 24 if i % 2 == 0 else 18
        for da in (-0.16, 0.16):
            teeth.append((math.cos(a + da) * r, math.sin(a + da) * r))
    svg.poly(teeth, CREAM)
    svg.circle(0, 0, 8, NAVY_DEEP)


def backlog(svg):
    rounded(svg, -20, -24, 40, 48, 6, CREAM)
    for y in (-14, -4, 6, 16):
        svg.rect(-13, y - 2, 26 if y < 16 else 16, 4, NAVY_DEEP, rx=2)


def skip(svg):
    svg.poly([(-24, -18), (-2, 0), (-24, 18)], CREAM)
    svg.poly([(0, -18), (22, 0), (0, 18)], CREAM)
    svg.rect(22, -18, 5, 36, CREAM, rx=2)


def auto(svg):
    svg.path('M -8 -16 L 16 0 L -8 16 Z', CREAM)
    svg.path('M 0 -26 A 26 26 0 1 1 -24 -10', 'none', stroke=CREAM, stroke_width=4, stroke_linecap='round')
    svg.poly([(-30, -16), (-18, -14), (-26, -4)], CREAM)


def save(svg):
    svg.path('M -16 -24 L 16 -24 L 16 24 L 0 12 L -16 24 Z', CREAM, stroke_linejoin='round')
    star(svg, 0, -6, 8, NAVY_DEEP)


def language(svg):
    svg.circle(0, 0, 22, 'none', stroke=CREAM, stroke_width=4)
    svg.ellipse(0, 0, 10, 22, 'none', stroke=CREAM, stroke_width=3)
    svg.line(-22, 0, 22, 0, CREAM, width=3)
    svg.path('M -18 -11 Q 0 -6 18 -11 M -18 11 Q 0 6 18 11', 'none', stroke=CREAM, stroke_width=3)


def language_mark(letters):
    svg = Svg(64, 36)
    rounded(svg, 1, 1, 62, 34, 17, CORAL, stroke=CREAM, stroke_width=2)
    svg.text(32, 26, letters, 22, CREAM)
    return svg


def close_button():
    svg = Svg(72, 72)
    svg.circle(36, 38, 32, '#000000', opacity=0.2)
    svg.circle(36, 36, 32, CORAL, stroke=CREAM, stroke_width=4)
    for a, b in (((-12, -12), (12, 12)), ((12, -12), (-12, 12))):
        svg.line(36 + a[0], 36 + a[1], 36 + b[0], 36 + b[1], CREAM, width=7, stroke_linecap='round')
    return svg


def arrow_button(direction):
    svg = Svg(88, 88)
    svg.circle(44, 47, 38, '#000000', opacity=0.18)
    svg.circle(44, 44, 38, CORAL, stroke=CREAM, stroke_width=4)
    side = 1 if direction == 'right' else -1
    svg.polyline([(44 - side * 8, 26), (44 + side * 12, 44), (44 - side * 8, 62)], CREAM, width=8)
    return svg


def tap_next():
    svg = Svg(32, 32)
    svg.poly([(6, 8), (26, 8), (16, 24)], CREAM, stroke=NAVY_DEEP, stroke_width=2, stroke_linejoin='round')
    return svg


ITEMS = {
    'text_window': text_window,
    'name_plate': name_plate,
    'panel': panel,
    'panel_header': panel_header,
    'field_box': field_box,
    'button': lambda: button(CORAL, False),
    'button_pressed': lambda: button(CORAL, True),
    'button_sub': lambda: button(SEA, False),
    'button_sub_pressed': lambda: button(SEA, True),
    'choice': lambda: choice('normal', False),
    'choice_pressed': lambda: choice('normal', True),
    'choice_premium': lambda: choice('premium', False),
    'choice_premium_pressed': lambda: choice('premium', True),
    'slider_track': lambda: slider_bar(NAVY, True),
    'slider_progress': lambda: slider_bar(CORAL, False),
    'slider_thumb': slider_thumb,
    'icon_ticket': lambda: ticket(CORAL, 'star'),
    'icon_ending_ticket': lambda: ticket(GOLD, 'heart'),
    'icon_ruby': icon_ruby,
    'icon_point': icon_point,
    'btn_settings': lambda: overlay(gear),
    'btn_backlog': lambda: overlay(backlog),
    'btn_skip': lambda: overlay(skip),
    'btn_auto': lambda: overlay(auto),
    'btn_save': lambda: overlay(save),
    'btn_language': lambda: overlay(language),
    'lang_jp': lambda: language_mark('JP'),
    'lang_en': lambda: language_mark('EN'),
    'btn_close': close_button,
    'btn_arrow_left': lambda: arrow_button('left'),
    'btn_arrow_right': lambda: arrow_button('right'),
    'tap_next': tap_next,
}


def build(params):
    item = params['item']
    if item not in ITEMS:
        raise KeyError('item=' + item)
    return str(ITEMS[item]())
