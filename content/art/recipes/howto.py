"""The three pictures of the instructions screen, drawn with the UI kit's pieces.

    page=1    reading: a tap on the text window moves the story on (Space or Enter on a computer)
    page=2    the buttons over the story, each with its key on a computer
    page=3    story tickets open chapters and come back with time; rubies buy special answers

480 x 440, transparent around a cream card.
"""

import math

from common import Svg, darken, lighten
import ui

WIDTH, HEIGHT = 480, 440
INK = ui.NAVY


def card(svg):
    ui.rounded(svg, 6, 10, 468, 424, 30, '#000000', opacity=0.12)
    ui.rounded(svg, 4, 4, 468, 424, 30, '#fdf3e4', stroke=ui.PAPER, stroke_width=4)


def keycap(svg, cx, cy, label, width=64):
    ui.rounded(svg, cx - width / 2, cy - 20, width, 44, 9, darken(ui.PAPER, 0.25))
    ui.rounded(svg, cx - width / 2, cy - 24, width, 42, 9, '#ffffff', stroke=darken(ui.PAPER, 0.3), stroke_width=2)
    svg.text(cx, cy + 5, label, 18, INK)


def mini_screen(svg, x, y, w, h):
    """A phone's screen: the room by day, a figure and the text window."""
    ui.rounded(svg, x - 10, y - 10, w + 20, h + 20, 26, INK)
    svg.rect(x, y, w, h, svg.linear(['#cfe6f3', '#f6ead8']), rx=8, ry=8)
    svg.rect(x, y + h * 0.62, w, h * 0.38, '#e8d3b8', rx=8, ry=8)
    # a window of the room
    svg.rect(x + w * 0.62, y + 30, w * 0.26, h * 0.26, '#9fd5f2', stroke='#ffffff', stroke_width=5)
    # a figure standing in the middle
    cx = x + w * 0.42
    svg.path('M %g %g Q %g %g %g %g L %g %g Q %g %g %g %g Z' % (
        cx - 52, y + h * 0.78, cx - 48, y + h * 0.40, cx, y + h * 0.40, cx + 52, y + h * 0.78,
        cx + 48, y + h * 0.40, cx, y + h * 0.40), '#6c7fa8')
    svg.circle(cx, y + h * 0.30, 32, '#f3d6c0')
    svg.path('M %g %g Q %g %g %g %g Q %g %g %g %g Z' % (
        cx - 34, y + h * 0.30, cx - 30, y + h * 0.14, cx, y + h * 0.15, cx + 32, y + h * 0.14,
        cx + 34, y + h * 0.30), '#4a3a3a')
    # the text window with its lines and the "more" mark
    top = y + h * 0.66
    ui.rounded(svg, x + 10, top, w - 20, h * 0.30, 14, ui.NAVY_DEEP, opacity=0.9)
    for row, length in enumerate((0.78, 0.64, 0.42)):
        svg.rect(x + 26, top + 18 + row * 22, (w - 52) * length, 8, ui.CREAM, rx=4, opacity=0.85)
    svg.poly([(x + w - 40, top + h * 0.30 - 26), (x + w - 24, top + h * 0.30 - 26),
              (x + w - 32, top + h * 0.30 - 14)], ui.CREAM)
    return top


def tap_mark(svg, cx, cy):
    for r, opacity in ((34, 0.25), (22, 0.45)):
        svg.circle(cx, cy, r, 'none', stroke=ui.CORAL, stroke_width=5, opacity=opacity)
    svg.circle(cx, cy, 11, ui.CORAL)


def page_reading(svg):
    top = mini_screen(svg, 40, 40, 240, 360)
    tap_mark(svg, 200, top + 60)
    # on a computer: the keys that do the same
    svg.text(376, 130, 'or', 22, INK)
    keycap(svg, 376, 190, 'Space', 110)
    keycap(svg, 376, 260, 'Enter', 110)
    # a long text goes on in parts
    for i in range(3):
        ui.rounded(svg, 336 + i * 28, 330, 20, 20, 5, ui.CORAL if i == 0 else lighten(ui.CORAL, 0.5))


def page_buttons(svg):
    items = ((ui.gear, 'Esc'), (ui.backlog, 'PgUp'), (ui.skip, 'Ctrl'),
             (ui.auto, 'A'), (ui.save, None), (ui.language, None))
    for index, (icon, key) in enumerate(items):
        cx = 90 + (index % 3) * 150
        cy = 110 + (index // 3) * 190
        svg.circle(cx, cy + 2, 42, '#000000', opacity=0.2)
        svg.circle(cx, cy, 42, ui.NAVY_DEEP, opacity=0.85)
        svg.circle(cx, cy, 38, 'none', stroke=ui.CREAM, stroke_width=2, opacity=0.7)
        svg.group(transform='translate(%d %d)' % (cx, cy))
        icon(svg)
        svg.end()
        if key is not None:
            keycap(svg, cx, cy + 80, key, 76)


def page_tickets(svg):
    # a ticket opens a chapter
    svg.group(transform='translate(40 40) scale(2)')
    ticket_shape(svg, ui.CORAL)
    svg.end()
    arrow(svg, 180, 104, 250, 104)
    book(svg, 320, 104)
    # a free one comes back with time
    clock(svg, 120, 230)
    arrow(svg, 180, 230, 230, 230)
    svg.group(transform='translate(244 198)')
    ticket_shape(svg, ui.CORAL)
    svg.end()
    svg.text(346, 242, '+1', 34, ui.CORAL_DEEP)
    # rubies buy the special answers
    svg.group(transform='translate(104 360)')
    gem(svg)
    svg.end()
    arrow(svg, 170, 360, 230, 360)
    ui.rounded(svg, 250, 328, 200, 64, 22, ui.CREAM, stroke=ui.GOLD, stroke_width=5)
    for row, length in enumerate((0.7, 0.5)):
        svg.rect(272, 348 + row * 16, 156 * length, 7, INK, rx=3, opacity=0.7)


def ticket_shape(svg, color):
    d = 'M 6 16 L 58 16 L 58 26 A 6 6 0 0 0 58 38 L 58 48 L 6 48 L 6 38 A 6 6 0 0 0 6 26 Z'
    svg.path(d, color, stroke=darken(color, 0.4), stroke_width=2.5, stroke_linejoin='round')
    ui.star(svg, 25, 32, 9, ui.CREAM)


def gem(svg):
    ui.draw_ruby(svg, 0, 0, 0.8)


def arrow(svg, x0, y0, x1, y1):
    svg.line(x0, y0, x1 - 12, y1, ui.SEA, width=6, stroke_linecap='round')
    angle = math.atan2(y1 - y0, x1 - x0)
    tip = [(x1, y1)]
    for side in (-1, 1):
        a = angle + math.pi + side * 0.5
        tip.append((x1 + math.cos(a) * 22, y1 + math.sin(a) * 22))
    svg.poly(tip, ui.SEA)


def book(svg, cx, cy):
    svg.path('M %g %g L %g %g L %g %g L %g %g Z' % (cx - 70, cy - 40, cx, cy - 30, cx, cy + 46, cx - 70, cy + 36),
             ui.SEA)
    svg.path('M %g %g L %g %g L %g %g L %g %g Z' % (cx + 70, cy - 40, cx, cy - 30, cx, cy + 46, cx + 70, cy + 36),
             lighten(ui.SEA, 0.2))
    for row in range(3):
        svg.line(cx + 14, cy - 14 + row * 16, cx + 56, cy - 18 + row * 16, ui.CREAM, width=3, opacity=0.8)
        svg.line(cx - 14, cy - 14 + row * 16, cx - 56, cy - 18 + row * 16, ui.CREAM, width=3, opacity=0.8)


def clock(svg, cx, cy):
    svg.circle(cx, cy + 3, 48, '#000000', opacity=0.15)
    svg.circle(cx, cy, 48, '#ffffff', stroke=INK, stroke_width=6)
    for hour in range(12):
        a = hour * math.pi / 6
        svg.line(cx + math.cos(a) * 36, cy + math.sin(a) * 36, cx + math.cos(a) * 42, cy + math.sin(a) * 42,
                 INK, width=3)
    svg.line(cx, cy, cx, cy - 30, INK, width=5, stroke_linecap='round')
    svg.line(cx, cy, cx + 22, cy + 8, ui.CORAL, width=5, stroke_linecap='round')
    svg.circle(cx, cy, 5, INK)


PAGES = {'1': page_reading, '2': page_buttons, '3': page_tickets}


def build(params):
    page = params['page']
    if page not in PAGES:
        raise KeyError('page=' + page)
    svg = Svg(WIDTH, HEIGHT)
    card(svg)
    PAGES[page](svg)
    return str(svg)
