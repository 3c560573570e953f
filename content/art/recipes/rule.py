"""Rule (wipe) masks: greyscale pictures read by the masked wipe, where darker pixels switch to
the next picture first. Each runs the whole range from black to white so that the wipe uses all
of its time.

    shape=wipe_left   black at the left edge to white at the right: the new picture comes in from the left
    shape=wipe_down   black at the top to white at the bottom
    shape=circle      black in the centre to white in the corners: an opening iris
    shape=diagonal    black at the top-left corner to white at the bottom-right
    shape=blinds      horizontal slats, each dark at its top: every slat opens downwards at once
"""

import math

from common import Svg

W, H = 640, 1136


def build(params):
    shape = params['shape']
    svg = Svg(W, H)
    if shape == 'wipe_left':
        svg.rect(0, 0, W, H, svg.linear(['#000000', '#ffffff'], 0, 0, 1, 0))
    elif shape == 'wipe_down':
        svg.rect(0, 0, W, H, svg.linear(['#000000', '#ffffff'], 0, 0, 0, 1))
    elif shape == 'circle':
        corner = math.hypot(W / 2, H / 2)
        svg.rect(0, 0, W, H, svg.radial(['#000000', '#ffffff'], W / 2, H / 2, corner, user=True))
    elif shape == 'diagonal':
        svg.rect(0, 0, W, H, svg.linear(['#000000', '#ffffff'], 0, 0, W, H, user=True))
    elif shape == 'blinds':
        slats = int(params.get('slats', 8))
        height = H / slats
        fill = svg.linear(['#000000', '#ffffff'], 0, 0, 0, 1)
        for i in range(slats):
            svg.rect(0, i * height, W, height + 0.5, fill)
    else:
        raise KeyError('shape=' + shape)
    return str(svg)
