"""Stills: the full-screen pictures of the story's key scenes, 640 x 1136.

    scene=<name>      one of SCENES

Each is composed from the places of background.py and the figures of character.py, with the
scene's own foreground on top.
"""

import math

from background import draw as place
from common import (LAMP, LAMP_CORE, LIGHTS, Random, Svg, cape, fireworks, lighten, lighthouse, rain, sea, sky,
                    stars, sun_or_moon)
from character import figure

W, H = 640, 1136
NIGHT_FIGURE = '#141a30'


def vignette(svg, color='#000000', strength=0.45):
    svg.rect(0, 0, W, H, svg.radial([(0, color, 0), (0.65, color, 0), (1, color, strength)], W / 2, H / 2, 700,
                                     user=True))


def prologue_arrival(svg):
    place(svg, 'station', 'evening')
    light = LIGHTS['evening']
    # the train pulling out at the left
    svg.rect(-40, 600, 300, 220, light('#e6e2d8'), rx=24)
    svg.rect(-40, 660, 300, 20, light('#2f6fa0'))
    for x in (0, 90, 180):
        svg.rect(x, 610, 66, 44, '#ffd89a', rx=6)
    svg.rect(-40, 790, 300, 30, light('#4a4a50'))
    # the heroine with her suitcase, seen from behind on the platform
    figure(svg, 'heroine', 'coat', x=400, y=H + 40, scale=0.95, back=True)
    svg.rect(500, 940, 110, 150, light('#b8463c'), rx=14, stroke=light('#6a2a24'), stroke_width=4)
    svg.rect(530, 910, 50, 34, 'none', rx=10, stroke=light('#4a4a50'), stroke_width=8)
    svg.rect(500, 990, 110, 10, light('#8a3a30'))
    vignette(svg, '#3a1a2a', 0.4)


def lamp_room(svg, lit):
    """Inside the lantern room: panes onto the night, the great lens in the middle."""
    sky(svg, 'night')
    for x in range(0, W + 1, 160):
        svg.rect(x - 8, 0, 16, H, '#1a2030')
    svg.rect(0, 760, W, H - 760, '#2a2630')
    svg.rect(0, 740, W, 24, '#3c3640')
    cx, cy = 320, 470
    if lit:
        svg.rect(0, 0, W, H, svg.radial([(0, '#ffe6a8', 0.75), (0.35, '#ffc870', 0.35), (1, '#ffc870', 0)], cx, cy,
                                        560, user=True))
    glass = '#fff1c8' if lit else '#9fb8c8'
    svg.rect(cx - 150, cy - 230, 300, 460, glass, rx=40, opacity=0.9)
    # the lens: prism rings above and below a bright bull's-eye
    ring = '#e8b860' if lit else '#6a8494'
    for i in range(9):
        y = cy - 200 + i * 50
        if abs(y + 4 - cy) < 70:
            continue
        svg.path('M %d %d Q %d %d %d %d' % (cx - 150, y + 10, cx, y - 8, cx + 150, y + 10), 'none', stroke=ring,
                 stroke_width=6, opacity=0.9)
    for r, color in ((70, ring), (52, '#fff4d6'), (34, ring), (18, '#ffffff')):
        svg.circle(cx, cy, r, color if lit or color != '#ffffff' else '#d4e2ea')
    svg.rect(cx - 170, cy + 230, 340, 40, '#8c7040')
    svg.rect(cx - 120, cy + 270, 240, 500, '#5a4a40')


def minato_lamp(svg):
    lamp_room(svg, lit=True)
    figure(svg, 'minato', 'work', 'smile', x=470, y=H + 120, scale=1.15)
    vignette(svg, '#1a1030', 0.35)


def minato_storm(svg):
    place(svg, 'storm', 'night')
    figure(svg, 'minato', 'work', 'angry', x=330, y=H + 140, scale=1.25)
    rain(svg, 160, 9, color='#c8d4f0', opacity=0.5)
    svg.rect(0, 0, W, H, '#c8d4ff', opacity=0.06)


def minato_fireworks(svg):
    sky(svg, 'night', 0, 760)
    fireworks(svg, 200, 220, 170, '#ff8a9a', rays=28, seed=11)
    fireworks(svg, 470, 160, 120, '#ffd86a', rays=22, seed=12)
    fireworks(svg, 500, 420, 90, '#8ad8ff', rays=20, seed=13)
    fireworks(svg, 110, 480, 60, '#c8a0ff', rays=16, seed=14)
    sea(svg, 'night', 680, 900, seed=21)
    for x, color in ((200, '#ff8a9a'), (470, '#ffd86a'), (500, '#8ad8ff')):
        svg.rect(x - 60, 700, 120, 160, color, opacity=0.12, rx=40)
    cape(svg, -60, 220, 684, 60, LIGHTS['night'], '#1e2a3a', seed=4)
    cape(svg, 440, 720, 684, 50, LIGHTS['night'], '#1e2a3a', seed=5)
    svg.rect(0, 900, W, H - 900, '#2a2c38')
    figure(svg, 'heroine', 'yukata', x=250, y=H + 30, scale=0.6, back=True, silhouette=NIGHT_FIGURE)
    figure(svg, 'minato', 'casual', x=390, y=H + 30, scale=0.66, back=True, silhouette=NIGHT_FIGURE)


def twin_lights(svg, time, east_lit, west_lit, beams_cross):
    sky(svg, time, 0, 720)
    if time != 'day':
        stars(svg, 40, 0, 400, seed=31)
    sun_or_moon(svg, time, 320, 180)
    sea(svg, time, 720, 960, seed=33)
    light = LIGHTS[time]
    cape(svg, -80, 250, 724, 120, light, '#2c3c3a', seed=6)
    cape(svg, 390, 720, 724, 110, light, '#2c3c3a', seed=7)
    lighthouse(svg, 130, 640, 170, light, lit=west_lit, beam_side=1)
    lighthouse(svg, 510, 650, 160, light, lit=east_lit, beam_side=-1)
    if beams_cross:
        # where the two beams meet over the bay
        for r, opacity in ((90, 0.1), (40, 0.2), (12, 0.6)):
            svg.circle(320, 466, r, LAMP_CORE, opacity=opacity)
    svg.rect(0, 940, W, H - 940, light('#6e6a64'))
    svg.rect(0, 930, W, 16, light('#8e8a84'))


def minato_happy(svg):
    twin_lights(svg, 'night', True, True, True)
    figure(svg, 'heroine', 'coat', x=275, y=H + 30, scale=0.55, back=True, silhouette=NIGHT_FIGURE)
    figure(svg, 'minato', 'casual', x=370, y=H + 30, scale=0.6, back=True, silhouette=NIGHT_FIGURE)
    rnd = Random(41)
    for _ in range(30):
        x, y = rnd.uniform(60, 580), rnd.uniform(420, 700)
        svg.circle(x, y, rnd.uniform(1.5, 3.5), LAMP_CORE, opacity=rnd.uniform(0.4, 0.9))


def minato_twins(svg):
    twin_lights(svg, 'night', True, True, False)
    figure(svg, 'heroine', 'casual', x=250, y=H + 30, scale=0.55, back=True, silhouette=NIGHT_FIGURE)
    figure(svg, 'minato', 'work', x=390, y=H + 30, scale=0.6, back=True, silhouette=NIGHT_FIGURE)


def minato_non_twins(svg):
    twin_lights(svg, 'evening', True, False, False)
    figure(svg, 'heroine', 'casual', x=150, y=H + 30, scale=0.55, back=True, silhouette='#3a2a3a')
    figure(svg, 'minato', 'casual', x=500, y=H + 30, scale=0.6, back=True, silhouette='#3a2a3a')


def minato_good(svg):
    place(svg, 'harbor', 'day')
    light = LIGHTS['day']
    # the ferry heading for the mainland
    svg.poly([(380, 540), (520, 540), (505, 566), (395, 566)], '#ffffff')
    svg.rect(410, 516, 70, 24, '#e8eef4')
    svg.rect(470, 500, 12, 18, '#d8453c')
    svg.path('M 380 566 q 60 10 140 0', 'none', stroke='#ffffff', stroke_width=3, opacity=0.7)
    # the letter in the foreground
    svg.group(transform='rotate(-8 320 960)')
    svg.rect(120, 860, 400, 240, light('#fbf6ec'), rx=6, stroke='#c8b89a', stroke_width=4)
    svg.poly([(120, 860), (320, 990), (520, 860)], 'none', stroke='#c8b89a', stroke_width=4)
    svg.rect(440, 880, 60, 70, '#7aa7c7', stroke='#ffffff', stroke_width=4)
    svg.circle(470, 915, 16, '#ffffff', opacity=0.8)
    svg.end()


def reiji_hotel(svg):
    place(svg, 'hotel', 'day')
    figure(svg, 'reiji', 'suit', 'smile', x=320, y=H + 100, scale=1.15)
    # plans spread on a table in front of him
    svg.poly([(60, 1000), (580, 980), (640, 1136), (0, 1136)], '#2c5d8a')
    for i in range(6):
        svg.line(90 + i * 80, 1000, 60 + i * 100, 1136, '#9fc4e0', width=2)
    for i in range(4):
        svg.line(40, 1030 + i * 30, 600, 1020 + i * 32, '#9fc4e0', width=2)
    svg.rect(140, 1040, 160, 70, 'none', stroke='#ffffff', stroke_width=3)
    svg.ellipse(540, 1000, 24, 70, '#e8dcc8', transform='rotate(70 540 1000)')


def sota_waves(svg):
    sky(svg, 'day', 0, 640)
    sun_or_moon(svg, 'day', 480, 200)
    sea(svg, 'day', 560, H, seed=51)
    # the big wave curling to the left
    svg.path('M 640 520 C 520 480 380 500 300 600 C 260 650 280 700 330 690 C 300 660 330 620 380 610 '
             'C 460 600 560 640 640 700 Z', '#2a78a8')
    svg.path('M 640 520 C 520 480 380 500 300 600 C 330 560 400 530 480 530 C 560 530 600 540 640 560 Z',
             '#6fc0e4')
    svg.path('M 300 600 C 260 650 280 700 330 690', 'none', stroke='#ffffff', stroke_width=10, opacity=0.8)
    rnd = Random(53)
    for _ in range(30):
        svg.circle(rnd.uniform(260, 640), rnd.uniform(500, 720), rnd.uniform(2, 7), '#ffffff', opacity=0.7)
    # the surfer on the face of the wave
    svg.group(transform='rotate(-14 440 620)')
    svg.ellipse(440, 660, 80, 10, '#f0a040')
    figure(svg, 'sota', 'casual', 'smile', x=440, y=655, scale=0.22)
    svg.end()
    # foam and the beach
    svg.path('M 0 900 Q 160 870 320 900 T 640 900 L 640 960 L 0 960 Z', '#e8f6fb', opacity=0.7)
    svg.path('M 0 980 Q 200 950 400 976 T 640 968 L 640 1136 L 0 1136 Z', '#e8d6b0')


def ritsu_piano(svg):
    place(svg, 'hotel', 'night')
    svg.rect(0, 0, W, H, '#0a0c1a', opacity=0.35)
    # a spotlight on the pianist
    svg.poly([(250, 0), (390, 0), (560, 1136), (80, 1136)], LAMP, opacity=0.12)
    figure(svg, 'ritsu', 'casual', 'normal', x=300, y=H - 30, scale=1.0)
    # the open piano in the foreground
    svg.path('M -20 860 L 520 860 Q 640 860 660 960 L 660 1136 L -20 1136 Z', '#14121a')
    svg.rect(-20, 840, 560, 30, '#23202a')
    svg.rect(0, 850, 520, 18, '#f6f4ee')
    for k in range(36):
        if k % 7 not in (2, 6):
            svg.rect(8 + k * 14.4, 850, 8, 11, '#14121a')
    svg.circle(500, 160, 30, '#f4f2e4', opacity=0.9)
    vignette(svg, '#000000', 0.5)


SCENES = {
    'prologue_arrival': prologue_arrival,
    'minato_lamp': minato_lamp,
    'minato_storm': minato_storm,
    'minato_fireworks': minato_fireworks,
    'minato_happy': minato_happy,
    'minato_twins': minato_twins,
    'minato_non_twins': minato_non_twins,
    'minato_good': minato_good,
    'reiji_hotel': reiji_hotel,
    'sota_waves': sota_waves,
    'ritsu_piano': ritsu_piano,
}


def build(params):
    svg = Svg(W, H)
    scene = params['scene']
    if scene not in SCENES:
        raise KeyError('scene=' + scene)
    SCENES[scene](svg)
    return str(svg)
