"""Backgrounds of Shiomi, 640 x 1136, one drawing per place lit for the time of day.

    place=<name> time=day|evening|night     a place of the town (see PLACES)
    place=plain color=rrggbb                a single colour (black, white)

Surfaces are drawn in their daylight colours and passed through the time's Light; lamps and
lit windows keep their own colours. The lower third of every picture stays calm, since the text
window covers it.
"""

import math

from common import (LAMP, LAMP_CORE, LIGHTS, SEAS, SKIES, WINDOW_LIT, Random, Svg, cape, clouds, darken,
                    fireworks, hills, lighten, lighthouse, mix, rain, sea, sky, stars, sun_or_moon)

W, H = 640, 1136


# --- places ----------------------------------------------------------------------------------

def station(svg, time, light):
    """A small seaside platform under a canopy, the bay and the twin lighthouses beyond."""
    horizon = 560
    sky(svg, time, 0, horizon)
    sun_or_moon(svg, time, 230, 250 if time != 'evening' else 490)
    clouds(svg, time, 21, 120, 360)
    sea(svg, time, horizon, 740)
    cape(svg, -60, 210, horizon + 4, 70, light, '#48684a', seed=4)
    cape(svg, 430, 720, horizon + 4, 60, light, '#557552', seed=5)
    lighthouse(svg, 120, horizon - 50, 80, light, lit=light.glow, beam_side=1)
    lighthouse(svg, 545, horizon - 44, 72, light, lit=light.glow, beam_side=-1)
    hills(svg, 720, 40, light('#6c8a5a'), seed=8)
    # track bed and rails
    svg.rect(0, 760, W, 90, light('#8a7d70'))
    for x in range(-20, W + 40, 34):
        svg.rect(x, 790, 20, 50, light('#5b4a3c'))
    svg.rect(0, 796, W, 6, light('#c9c9cf'))
    svg.rect(0, 828, W, 6, light('#c9c9cf'))
    # platform
    svg.poly([(0, 860), (W, 860), (W, H), (0, H)], light('#bdb6ab'))
    svg.rect(0, 850, W, 16, light('#e8e3da'))
    svg.rect(0, 880, W, 14, light('#e6c23c'))
    for x in range(0, W, 28):
        svg.rect(x + 4, 883, 20, 8, light('#d4ad2a'))
    # canopy posts and roof
    for x in (70, 330, 590):
        svg.rect(x - 7, 300, 14, 590, light('#6a7480'))
    svg.poly([(-20, 290), (W + 20, 250), (W + 20, 300), (-20, 336)], light('#4e5e70'))
    svg.poly([(-20, 336), (W + 20, 300), (W + 20, 312), (-20, 348)], light('#34404e'))
    # station name board (kept wordless: a blue band with two rules)
    svg.line(420, 312, 420, 360, light('#394452'), width=3)
    svg.line(540, 306, 540, 360, light('#394452'), width=3)
    svg.rect(390, 360, 180, 56, light('#ffffff'), stroke=light('#2c5d8a'), stroke_width=4)
    svg.rect(390, 400, 180, 16, light('#2c5d8a'))
    svg.rect(420, 374, 120, 12, light('#394452'), rx=6)
    # lamp on the middle post
    lamp_y = 360
    if light.glow:
        svg.circle(330, lamp_y, 120, LAMP, opacity=0.18)
        svg.circle(330, lamp_y, 50, LAMP, opacity=0.35)
    svg.rect(310, lamp_y - 8, 40, 18, LAMP_CORE if light.glow else light('#eef0ea'), rx=6)
    # bench
    svg.rect(430, 930, 170, 18, light('#8a5a3a'), rx=4)
    svg.rect(430, 900, 170, 14, light('#9c6a46'), rx=4)
    svg.rect(445, 948, 10, 50, light('#4a4a50'))
    svg.rect(575, 948, 10, 50, light('#4a4a50'))
    svg.rect(0, 1000, W, H - 1000, light('#aaa398'))


def bookshop(svg, time, light):
    """Inside the bookshop cafe: shelves of books, the counter, a window onto the harbour."""
    wall = light('#efe2cc')
    svg.rect(0, 0, W, H, wall)
    # window with the sea
    wx, wy, ww, wh = 360, 180, 230, 300
    sky(svg, time, wy, wy + wh)
    sea(svg, time, wy + 200, wy + wh, seed=9)
    svg.rect(0, 0, W, wy, wall)
    svg.rect(0, wy + wh, W, H - wy - wh, wall)
    svg.rect(0, wy, wx, wh, wall)
    svg.rect(wx + ww, wy, W - wx - ww, wh, wall)
    lighthouse(svg, wx + 170, wy + 204, 58, LIGHTS[time], lit=light.glow, beam_side=-1)
    svg.rect(wx - 12, wy - 12, ww + 24, wh + 24, 'none', stroke=light('#8c6444'), stroke_width=14)
    svg.line(wx + ww / 2, wy, wx + ww / 2, wy + wh, light('#8c6444'), width=8)
    svg.line(wx, wy + wh / 2, wx + ww, wy + wh / 2, light('#8c6444'), width=8)
    svg.rect(wx - 24, wy + wh + 10, ww + 48, 16, light('#7a5538'))
    # shelves on the left
    rnd = Random(17)
    book_colors = ['#b8463c', '#3f6e8c', '#d9a441', '#5c8a5a', '#7a4e7a', '#e0d2b4', '#2f4a6a', '#c67a4a']
    svg.rect(20, 120, 300, 600, light('#7a5538'))
    for shelf in range(5):
        y = 150 + shelf * 112
        x = 34
        while x < 300:
            w = rnd.uniform(14, 26)
            h = rnd.uniform(66, 92)
            if x + w > 306:
                break
            svg.rect(x, y + 92 - h, w, h, light(rnd.choice(book_colors)))
            svg.rect(x + 3, y + 92 - h + 10, w - 6, 4, light('#f4ead6'), opacity=0.6)
            x += w + rnd.uniform(1, 4)
        svg.rect(20, y + 92, 300, 20, light('#5e3f28'))
    # pendant lamps
    for x in (170, 470):
        svg.line(x, 0, x, 90, light('#3a3a3a'), width=3)
        svg.poly([(x - 36, 118), (x + 36, 118), (x + 18, 86), (x - 18, 86)], light('#2f4f4f'))
        if light.glow:
            svg.circle(x, 124, 90, LAMP, opacity=0.22)
        svg.ellipse(x, 120, 20, 8, LAMP_CORE if light.glow else light('#f6efd8'))
    # counter
    svg.rect(0, 740, W, 30, light('#6a4a30'))
    svg.rect(0, 770, W, 200, light('#8c6444'))
    for x in range(0, W, 80):
        svg.rect(x + 8, 786, 64, 170, light('#7d5a3c'), rx=4)
    # coffee machine and cups on the counter
    svg.rect(430, 640, 120, 100, light('#b9bec4'), rx=8)
    svg.rect(446, 656, 88, 40, light('#3b4048'), rx=4)
    svg.rect(470, 700, 14, 24, light('#3b4048'))
    svg.rect(500, 700, 14, 24, light('#3b4048'))
    for x in (90, 130):
        svg.rect(x, 712, 28, 28, light('#f8f4ec'), rx=4)
        svg.ellipse(x + 30, 724, 8, 8, 'none', stroke=light('#f8f4ec'), stroke_width=4)
    svg.rect(200, 690, 120, 50, light('#d8c2a0'), rx=4)
    svg.rect(210, 700, 100, 6, light('#9c8060'))
    svg.rect(210, 714, 70, 6, light('#9c8060'))
    svg.rect(0, 970, W, H - 970, light('#6e4d34'))
    for y in range(990, H, 46):
        svg.line(0, y, W, y, light('#5e4029'), width=3)


def harbor(svg, time, light):
    """The quay: moored fishing boats, bollards, the bay and the two capes with their lights."""
    horizon = 520
    sky(svg, time, 0, horizon)
    sun_or_moon(svg, time, 180, 230 if time != 'evening' else 440)
    clouds(svg, time, 31, 110, 330)
    sea(svg, time, horizon, 860, seed=5)
    cape(svg, -80, 240, horizon + 4, 90, light, '#46664a', seed=6)
    cape(svg, 400, 720, horizon + 4, 80, light, '#52724e', seed=7)
    lighthouse(svg, 150, horizon - 70, 100, light, lit=light.glow, beam_side=1)
    lighthouse(svg, 520, horizon - 64, 92, light, lit=light.glow, beam_side=-1)
    # boats
    for bx, by, scale, color in ((90, 690, 1.0, '#f2f2ee'), (400, 650, 0.8, '#e6eef4'), (560, 740, 1.1, '#f4efe6')):
        hull = light(color)
        svg.poly([(bx - 110 * scale, by), (bx + 120 * scale, by), (bx + 90 * scale, by + 50 * scale),
                  (bx - 90 * scale, by + 50 * scale)], hull)
        svg.rect(bx - 100 * scale, by + 8 * scale, 210 * scale, 8 * scale, light('#2f6fa0'))
        svg.rect(bx - 30 * scale, by - 60 * scale, 70 * scale, 60 * scale, light('#e8e4da'))
        svg.rect(bx - 20 * scale, by - 48 * scale, 22 * scale, 20 * scale,
                 WINDOW_LIT if light.glow else light('#6c8aa0'))
        svg.line(bx + 60 * scale, by, bx + 60 * scale, by - 130 * scale, light('#50555c'), width=4 * scale)
        svg.ellipse(bx, by + 56 * scale, 120 * scale, 8 * scale, darken(SEAS[time][1], 0.3), opacity=0.4)
    # quay
    svg.rect(0, 860, W, 30, light('#cfc8bc'))
    svg.rect(0, 890, W, H - 890, light('#a69f94'))
    for x in range(0, W, 64):
        svg.line(x, 890, x - 40, H, light('#948d83'), width=3)
    for x in (120, 470):
        svg.rect(x - 22, 830, 44, 50, light('#3f4449'), rx=10)
        svg.ellipse(x, 830, 30, 10, light('#52585e'))
    # rope from a bollard to a boat
    svg.path('M 120 840 Q 150 780 170 730', 'none', stroke=light('#c9b890'), stroke_width=4)
    # gulls in daylight
    if time == 'day':
        for gx, gy in ((330, 200), (380, 240), (300, 260)):
            svg.path('M %d %d q 10 -10 20 0 q 10 -10 20 0' % (gx, gy), 'none', stroke='#4a5560', stroke_width=3)
    if light.glow:
        for x in (60, 330, 600):
            svg.rect(x - 4, 700, 8, 160, light('#3f4449'))
            svg.circle(x, 700, 60, LAMP, opacity=0.2)
            svg.circle(x, 700, 10, LAMP_CORE)


def lighthouse_place(svg, time, light):
    """The east lighthouse close up on its rocky cape, the open sea behind."""
    horizon = 640
    sky(svg, time, 0, horizon)
    sun_or_moon(svg, time, 140, 220 if time != 'evening' else 560)
    clouds(svg, time, 41, 90, 360, count=5)
    sea(svg, time, horizon, H, seed=11)
    # rocks and grass of the cape
    svg.poly([(160, H), (250, 820), (380, 770), (560, 790), (700, 860), (700, H)], light('#6a645c'))
    svg.poly([(220, 900), (300, 800), (420, 770), (560, 800), (700, 860), (700, 940), (400, 960)],
             light('#6e9a58'))
    svg.poly([(0, H), (0, 980), (180, 930), (420, 960), (640, 930), (640, H)], light('#5f8a4c'))
    lighthouse(svg, 450, 820, 560, light, lit=light.glow, beam_side=-1)
    # keeper's hut
    svg.rect(560, 720, 110, 100, light('#f2ede2'))
    svg.poly([(548, 722), (680, 722), (614, 670)], light('#8c4a3c'))
    svg.rect(585, 752, 30, 30, WINDOW_LIT if light.glow else light('#6c8aa0'))
    # fence along the path
    for x in range(20, 300, 44):
        svg.rect(x, 950, 8, 50, light('#f2efe8'))
    svg.rect(10, 962, 300, 6, light('#f2efe8'))
    svg.rect(10, 982, 300, 6, light('#f2efe8'))
    for i, (gx, gy) in enumerate(((60, 1060), (200, 1090), (360, 1040), (520, 1080))):
        svg.path('M %d %d l 6 -26 l 6 26 l 6 -20 l 6 20' % (gx, gy), light('#4f7a3e'))


def street(svg, time, light):
    """A slope of low houses down to the harbour, telegraph poles and a vending machine."""
    horizon = 470
    sky(svg, time, 0, horizon)
    sun_or_moon(svg, time, 330, 180 if time != 'evening' else 410)
    clouds(svg, time, 51, 80, 300)
    sea(svg, time, horizon, 560, seed=13)
    cape(svg, 380, 720, horizon + 4, 40, light, '#52724e', seed=9)
    lighthouse(svg, 560, horizon - 30, 50, light, lit=light.glow, beam_side=-1)
    # pavement, then the road down the middle
    svg.rect(0, 556, W, H - 556, light('#b9b0a2'))
    svg.poly([(270, 560), (370, 560), (W + 200, H), (-200, H)], light('#8f8b86'))
    svg.poly([(312, 560), (328, 560), (340, H), (300, H)], light('#e8e4d8'), opacity=0.7)
    # houses on both sides, nearer ones larger
    rnd = Random(61)
    wall_colors = ['#efe6d6', '#dfe6e8', '#f2dcc8', '#e6e0d0']
    roof_colors = ['#4d5d78', '#7a4a3c', '#5a6a5a', '#3f4c62']
    for side in (-1, 1):
        for i in range(4):
            depth = 1 - i / 4
            h = 120 + 260 * depth
            w = 90 + 200 * depth
            x_near = 320 + side * (70 + 260 * depth)
            x0 = x_near if side > 0 else x_near - w
            base = 560 + 540 * depth
            top = base - h
            wall = light(rnd.choice(wall_colors))
            svg.rect(x0, top, w, h, wall)
            svg.poly([(x0 - 12, top + 4), (x0 + w + 12, top + 4), (x0 + w / 2, top - h * 0.35)],
                     light(rnd.choice(roof_colors)))
            for row in range(2):
                for col in range(2):
                    wx = x0 + w * (0.18 + col * 0.44)
                    wy = top + h * (0.18 + row * 0.42)
                    lit = light.glow and rnd.next() < 0.7
                    svg.rect(wx, wy, w * 0.22, h * 0.22, WINDOW_LIT if lit else light('#7d98ad'))
                    if lit:
                        svg.rect(wx - 6, wy - 6, w * 0.22 + 12, h * 0.22 + 12, WINDOW_LIT, opacity=0.2)
    # poles and wires
    for x, top, base in ((90, 280, 1000), (520, 330, 960), (250, 430, 620)):
        svg.rect(x - 7, top, 14, base - top, light('#6b625a'))
        svg.rect(x - 34, top + 20, 68, 8, light('#6b625a'))
    svg.path('M 60 300 Q 300 400 545 352', 'none', stroke=light('#34383d'), stroke_width=2)
    svg.path('M 60 320 Q 300 420 545 372', 'none', stroke=light('#34383d'), stroke_width=2)
    # vending machine
    vx, vy = 480, 860
    svg.rect(vx, vy, 110, 200, light('#d8453c'), rx=6)
    glow = LAMP_CORE if light.glow else light('#f4f4f0')
    svg.rect(vx + 10, vy + 14, 90, 90, glow)
    for r in range(3):
        for c in range(4):
            svg.rect(vx + 16 + c * 21, vy + 20 + r * 28, 14, 22, light(['#3f6e8c', '#e0a030', '#5c8a5a', '#b8463c'][c]))
    svg.rect(vx + 20, vy + 150, 70, 24, light('#3a3a3a'))
    if light.glow:
        svg.rect(vx - 30, vy - 20, 170, 250, LAMP_CORE, opacity=0.12, rx=30)


def beach(svg, time, light):
    """Sand, surf and the open horizon; rocks at the left."""
    horizon = 560
    sky(svg, time, 0, horizon)
    sun_or_moon(svg, time, 400, 260 if time != 'evening' else 520)
    clouds(svg, time, 71, 100, 380, count=5)
    sea(svg, time, horizon, 900, seed=15)
    if time == 'evening':
        for i in range(8):
            svg.rect(330 + i * 4, 570 + i * 34, 140 - i * 8, 6, '#ffd18a', opacity=0.5, rx=3)
    # surf lines
    foam = lighten(SEAS[time][0], 0.6)
    for i, y in enumerate((760, 812, 858)):
        svg.path('M 0 %d Q 160 %d 320 %d T 640 %d L 640 %d L 0 %d Z' % (y, y - 14, y, y, y + 10, y + 10), foam,
                 opacity=0.6 - i * 0.12)
    svg.path('M 0 880 Q 200 850 400 876 T 640 868 L 640 %d L 0 %d Z' % (H, H), light('#e8d6b0'))
    svg.path('M 0 880 Q 200 850 400 876 T 640 868 L 640 900 Q 400 900 0 910 Z', light('#d4c096'))
    svg.poly([(0, 600), (60, 560), (140, 610), (190, 700), (170, 800), (0, 820)], light('#6a635c'))
    svg.poly([(0, 700), (90, 660), (150, 720), (120, 800), (0, 820)], light('#57514b'))
    rnd = Random(73)
    for _ in range(40):
        svg.circle(rnd.uniform(0, W), rnd.uniform(930, H), rnd.uniform(1, 3), light('#c4ae84'))
    # a shell and driftwood
    svg.path('M 470 1000 q 30 -40 60 0 z', light('#f2d6cc'))
    svg.rect(120, 1040, 200, 16, light('#a08060'), rx=8, transform='rotate(-6 220 1048)')


def hotel(svg, time, light):
    """The lobby of the old seaside hotel: tall arched windows, a chandelier, a grand piano."""
    wall = light('#e6dccb')
    svg.rect(0, 0, W, H, wall)
    # arched windows
    for wx in (60, 360):
        ww, wy, wh = 220, 170, 470
        clip = svg.clip('<path d="M %d %d v %d a %d %d 0 0 1 %d 0 v %d z"/>' % (
            wx, wy + wh, -(wh - ww / 2), ww / 2, ww / 2, ww, wh - ww / 2))
        svg.group(clip_path=clip)
        sky(svg, time, wy - 10, wy + wh * 0.72)
        sea(svg, time, wy + wh * 0.72, wy + wh, seed=19)
        if time == 'day':
            sun_or_moon(svg, time, wx + 160, wy + 120, 0.6)
        svg.end()
        svg.path('M %d %d v %d a %d %d 0 0 1 %d 0 v %d' % (wx, wy + wh, -(wh - ww / 2), ww / 2, ww / 2, ww,
                                                        wh - ww / 2), 'none', stroke=light('#f6f0e4'),
                 stroke_width=16)
        svg.line(wx + ww / 2, wy, wx + ww / 2, wy + wh, light('#f6f0e4'), width=8)
        svg.line(wx, wy + wh * 0.6, wx + ww, wy + wh * 0.6, light('#f6f0e4'), width=8)
    # wainscot and floor
    svg.rect(0, 680, W, 20, light('#7a4e34'))
    svg.rect(0, 700, W, 160, light('#9a6a48'))
    for x in range(20, W, 100):
        svg.rect(x, 716, 80, 126, 'none', stroke=light('#7a4e34'), stroke_width=4)
    svg.rect(0, 860, W, H - 860, light('#7b2f34'))
    for y in range(880, H, 60):
        svg.rect(0, y, W, 6, light('#6a262b'))
    # chandelier
    svg.line(320, 0, 320, 80, light('#a0884a'), width=4)
    if light.glow:
        svg.circle(320, 110, 170, LAMP, opacity=0.2)
    svg.ellipse(320, 110, 90, 20, 'none', stroke=light('#c8a85a'), stroke_width=5)
    for i in range(7):
        x = 240 + i * 26.7
        svg.circle(x, 100 + 12 * math.sin(i / 6 * math.pi), 8, LAMP_CORE if light.glow else light('#f2ecd8'))
    # grand piano at the right
    px, py = 330, 760
    svg.path('M %d %d h 260 q 30 0 30 40 v 30 h -320 q -40 -70 30 -70 z' % (px, py), light('#1e1c22'))
    svg.rect(px - 10, py + 70, 300, 20, light('#2c2a32'))
    svg.rect(px, py + 90, 16, 110, light('#1e1c22'))
    svg.rect(px + 250, py + 90, 16, 110, light('#1e1c22'))
    svg.poly([(px + 40, py), (px + 230, py - 150), (px + 250, py - 140), (px + 80, py)], light('#2c2a32'))
    svg.rect(px + 20, py + 52, 200, 14, light('#f6f4ee'))
    for k in range(14):
        svg.rect(px + 26 + k * 14, py + 52, 7, 8, light('#1e1c22'))
    # a potted palm at the left
    svg.rect(60, 930, 90, 90, light('#b07a50'), rx=10)
    for a in range(-60, 61, 30):
        rad = math.radians(a - 90)
        svg.path('M 105 930 Q %d %d %d %d' % (105 + math.cos(rad) * 60, 930 + math.sin(rad) * 130,
                                             105 + math.cos(rad) * 150, 930 + math.sin(rad) * 110 + 40),
                 'none', stroke=light('#3f7a4a'), stroke_width=14, stroke_linecap='round')


def room(svg, time, light):
    """The heroine's room above the shop: a window, a bed, a desk with a lamp."""
    wall = light('#f2ead8')
    svg.rect(0, 0, W, H, wall)
    wx, wy, ww, wh = 120, 170, 400, 330
    sky(svg, time, wy, wy + wh)
    sun_or_moon(svg, time, wx + 300, wy + 90, 0.6)
    sea(svg, time, wy + 230, wy + wh, seed=23)
    svg.rect(0, 0, W, wy, wall)
    cape(svg, wx - 10, wx + 180, wy + 234, 30, LIGHTS[time], '#52724e', seed=3)
    lighthouse(svg, wx + 80, wy + 214, 40, LIGHTS[time], lit=light.glow)
    svg.rect(wx - 10, wy - 10, ww + 20, wh + 20, 'none', stroke=light('#ffffff'), stroke_width=20)
    svg.line(wx + ww / 2, wy, wx + ww / 2, wy + wh, light('#ffffff'), width=10)
    # curtains
    for x0, direction in ((wx - 60, 1), (wx + ww + 60, -1)):
        svg.path('M %d 140 Q %d 340 %d 560 L %d 560 Q %d 340 %d 140 Z' % (
            x0, x0 + direction * 40, x0, x0 + direction * 70, x0 + direction * 90, x0 + direction * 70),
            light('#9cc0cc'))
    svg.rect(wx - 90, 130, ww + 180, 14, light('#8c6444'), rx=6)
    # floor
    svg.rect(0, 760, W, H - 760, light('#c89c6c'))
    for y in range(780, H, 40):
        svg.line(0, y, W, y, light('#b48858'), width=2)
    # bed
    svg.rect(-20, 700, 330, 200, light('#f6f6f2'), rx=20)
    svg.rect(-20, 760, 330, 140, light('#7aa7c7'), rx=16)
    svg.rect(20, 700, 110, 60, light('#ffffff'), rx=24)
    svg.rect(-20, 900, 330, 30, light('#8c6444'))
    # desk and lamp
    svg.rect(400, 640, 220, 24, light('#8c6444'))
    svg.rect(410, 664, 16, 180, light('#7a5538'))
    svg.rect(594, 664, 16, 180, light('#7a5538'))
    svg.rect(440, 600, 60, 40, light('#e8dcc8'))
    svg.rect(446, 604, 48, 6, light('#9c8060'))
    if light.glow:
        svg.circle(560, 560, 140, LAMP, opacity=0.22)
    svg.line(560, 640, 560, 560, light('#4a4a4a'), width=6)
    svg.poly([(530, 560), (590, 560), (575, 520), (545, 520)], LAMP_CORE if light.glow else light('#f4e6c4'))
    # a photo frame and a small plant
    svg.rect(520, 300, 80, 100, light('#ffffff'), stroke=light('#8c6444'), stroke_width=6)
    svg.rect(532, 312, 56, 76, light('#9fd5f2'))
    svg.rect(532, 360, 56, 28, light('#4aa6d2'))


def festival(svg, time, light):
    """The harbour street on festival night: lantern strings, stalls, fireworks."""
    sky(svg, 'night', 0, 700)
    fireworks(svg, 180, 190, 120, '#ff8a9a', seed=3)
    fireworks(svg, 470, 140, 90, '#ffd86a', rays=20, seed=4)
    fireworks(svg, 520, 330, 70, '#8ad8ff', rays=18, seed=6)
    hills(svg, 600, 50, light('#24304e'), seed=12)
    # stalls on both sides
    for side, x0 in ((-1, -40), (1, 380)):
        svg.rect(x0, 620, 300, 300, light('#5a4030'))
        svg.rect(x0, 600, 300, 50, light('#d8453c'))
        for i in range(6):
            svg.rect(x0 + i * 50, 600, 25, 50, light('#f6f2ea'))
        svg.rect(x0 + 20, 700, 260, 120, WINDOW_LIT, opacity=0.85)
        svg.rect(x0 + 20, 820, 260, 100, light('#8a5a3a'))
    svg.rect(0, 900, W, H - 900, light('#8f8b86'))
    # lantern strings
    for string_y, sag, count in ((520, 60, 9), (420, 40, 7)):
        svg.path('M -20 %d Q 320 %d 660 %d' % (string_y, string_y + sag * 2, string_y), 'none',
                 stroke=light('#2c2c2c'), stroke_width=2)
        for i in range(count):
            t = (i + 0.5) / count
            x = -20 + 680 * t
            y = string_y + sag * 4 * t * (1 - t) * 1.0 + 12
            svg.circle(x, y + 14, 34, '#ffb060', opacity=0.25)
            svg.ellipse(x, y + 14, 16, 22, '#f06a4a' if i % 2 else '#ffd27a')
            svg.rect(x - 10, y - 10, 20, 4, light('#2c2c2c'))
            svg.rect(x - 10, y + 34, 20, 4, light('#2c2c2c'))
    # crowd silhouettes
    rnd = Random(81)
    for i in range(14):
        x = rnd.uniform(-20, W + 20)
        h = rnd.uniform(160, 260)
        y = H - rnd.uniform(0, 60)
        color = rnd.choice(['#1c2238', '#262c46', '#30304a'])
        svg.ellipse(x, y - h, 22, 26, color)
        svg.path('M %d %d q 50 10 50 70 v %d h -100 v %d q 0 -60 50 -70 z' % (x, y - h + 24, h, -h), color)


def shrine(svg, time, light):
    """Stone steps up to the hill shrine under a red torii, cedars on both sides."""
    sky(svg, time, 0, 700)
    sun_or_moon(svg, time, 480, 200 if time != 'evening' else 420)
    clouds(svg, time, 91, 100, 300)
    hills(svg, 640, 60, light('#4f6f4a'), seed=14)
    # cedars
    for x, base, height in ((40, 900, 700), (150, 820, 560), (520, 820, 600), (610, 900, 720)):
        svg.rect(x - 10, base - height * 0.3, 20, height * 0.3, light('#5a3f2c'))
        for tier in range(5):
            y = base - height * 0.28 - tier * height * 0.14
            w = 90 - tier * 12
            svg.poly([(x - w, y), (x + w, y), (x, y - height * 0.22)], light('#2f5a3a'))
    # steps
    for i in range(12):
        y = 1136 - i * 38
        inset = i * 9
        svg.rect(150 + inset, y - 38, 340 - 2 * inset, 38, light('#bab4aa' if i % 2 else '#a8a298'))
    # torii
    red = light('#d2452e')
    svg.rect(200, 430, 24, 320, red)
    svg.rect(416, 430, 24, 320, red)
    svg.path('M 150 400 Q 320 380 490 400 L 496 430 Q 320 410 144 430 Z', light('#2a2a2a'))
    svg.rect(170, 430, 300, 22, red)
    svg.rect(180, 478, 280, 18, red)
    svg.rect(308, 452, 24, 26, red)
    # stone lanterns
    for x in (110, 530):
        svg.rect(x - 14, 860, 28, 80, light('#9a948a'))
        svg.rect(x - 34, 840, 68, 24, light('#8a847a'))
        svg.rect(x - 24, 800, 48, 40, LAMP_CORE if light.glow else light('#a8a298'))
        svg.poly([(x - 44, 804), (x + 44, 804), (x, 770)], light('#8a847a'))
        if light.glow:
            svg.circle(x, 820, 60, LAMP, opacity=0.25)
    svg.rect(0, 1000, 150, 136, light('#4a6a40'))
    svg.rect(490, 1000, 150, 136, light('#4a6a40'))


def storm(svg, time, light):
    """A storm over the bay at night: heaving sea, rain, lightning, the lighthouse holding out."""
    svg.rect(0, 0, W, 620, svg.linear(['#0a0e1c', '#1c2438', '#2c3448']))
    rnd = Random(97)
    for _ in range(9):
        x = rnd.uniform(-100, W)
        y = rnd.uniform(40, 420)
        svg.ellipse(x, y, rnd.uniform(120, 260), rnd.uniform(30, 60), '#2a3246', opacity=0.8)
    # lightning
    svg.rect(0, 0, W, 620, '#c8d4ff', opacity=0.08)
    svg.polyline([(420, 0), (400, 120), (440, 160), (390, 300), (420, 330), (380, 470)], '#f4f6ff', width=5)
    svg.polyline([(420, 0), (400, 120), (440, 160), (390, 300), (420, 330), (380, 470)], '#c8d4ff', width=14,
                 opacity=0.3)
    cape(svg, 20, 330, 620, 70, LIGHTS['night'], '#1e2a2a', seed=8)
    lighthouse(svg, 170, 568, 130, LIGHTS['night'], lit=True, beam_side=1)
    # waves
    svg.rect(0, 600, W, H - 600, svg.linear(['#1a2a44', '#0a1428']))
    for i in range(9):
        y = 640 + i * 56
        crest = '#5a7294' if i % 2 else '#46607e'
        svg.path('M -20 %d Q 80 %d 180 %d T 380 %d T 580 %d T 780 %d' % (
            y, y - 40 - i * 3, y, y, y, y), 'none', stroke=crest, stroke_width=6 + i, opacity=0.8)
        svg.path('M 60 %d q 20 -30 50 -20' % (y - 18), 'none', stroke='#c8d8ea', stroke_width=4, opacity=0.6)
    rain(svg, 240, 5)


PLACES = {
    'station': station,
    'bookshop': bookshop,
    'harbor': harbor,
    'lighthouse': lighthouse_place,
    'street': street,
    'beach': beach,
    'hotel': hotel,
    'room': room,
    'festival': festival,
    'shrine': shrine,
    'storm': storm,
}


def draw(svg, place, time):
    PLACES[place](svg, time, LIGHTS[time])


def build(params):
    svg = Svg(W, H)
    place = params['place']
    if place == 'plain':
        svg.rect(0, 0, W, H, '#' + params['color'])
    else:
        if place not in PLACES:
            raise KeyError('place=' + place)
        time = params['time']
        if time not in LIGHTS:
            raise KeyError('time=' + time)
        draw(svg, place, time)
    return str(svg)
