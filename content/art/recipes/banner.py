"""The promotional banners the banner server hands out, 600 x 160, for the strip of the main menu.

    design=lights      the twin lighthouses at dusk: the first route
    design=festival    fireworks over the harbour: the summer festival chapters
"""

from common import LIGHTS, Svg, cape, fireworks, lighthouse, sea, sky, stars

W, H = 600, 160


def frame(svg):
    svg.rect(2, 2, W - 4, H - 4, 'none', rx=14, stroke='#fff8ee', stroke_width=4)


def lights(svg):
    sky(svg, 'evening', 0, 118)
    svg.circle(300, 112, 34, '#ffb15e')
    sea(svg, 'evening', 112, H, seed=2)
    light = LIGHTS['evening']
    cape(svg, -30, 150, 114, 34, light, '#48684a', seed=4)
    cape(svg, 450, 640, 114, 30, light, '#557552', seed=5)
    lighthouse(svg, 70, 94, 56, light, lit=True, beam_side=1)
    lighthouse(svg, 530, 96, 52, light, lit=True, beam_side=-1)
    svg.rect(150, 34, 300, 70, '#1a2240', opacity=0.55, rx=16)
    svg.text(300, 70, '灯りを継ぐひと', 34, '#fff8ee')
    svg.text(300, 94, '湊ルート 配信中', 18, '#ffd88a')


def festival(svg):
    sky(svg, 'night', 0, H)
    stars(svg, 30, 0, 100, seed=9)
    fireworks(svg, 90, 60, 56, '#ff8a9a', rays=20, seed=3)
    fireworks(svg, 510, 54, 48, '#ffd86a', rays=18, seed=4)
    fireworks(svg, 440, 110, 30, '#8ad8ff', rays=14, seed=6)
    sea(svg, 'night', 130, H, seed=8)
    for i in range(9):
        x = 24 + i * 70
        svg.line(x - 35, 18, x + 35, 18, '#2c2c2c', width=2)
        svg.ellipse(x, 30, 9, 12, '#f06a4a' if i % 2 else '#ffd27a')
    svg.rect(170, 46, 260, 66, '#1a2240', opacity=0.55, rx=16)
    svg.text(300, 82, '夏祭りの夜に', 32, '#fff8ee')
    svg.text(300, 104, '花火のスチルを集めよう', 16, '#ffd88a')


DESIGNS = {'lights': lights, 'festival': festival}


def build(params):
    design = params['design']
    if design not in DESIGNS:
        raise KeyError('design=' + design)
    svg = Svg(W, H)
    DESIGNS[design](svg)
    frame(svg)
    return str(svg)
