"""Character sprites: flat half-length figures, 480 x 960, facing the reader.

    chara=<key> style=<style> expression=<expression>

The figure stands with its hips on the bottom edge and its centre on x = 240; the top of the
head is near y = 100 and the eyes at y = 262, so a sprite anchored at its bottom centre on the
bottom of the screen shows the face above the text window.

Stills draw the same figures through figure(), at any place and scale, optionally as a
silhouette or seen from behind.
"""

from common import Svg, darken, lighten, mix

W, H = 480, 960
CX = 240

# The head is drawn at this scale about the point where the neck meets the chin.
HEAD_SCALE = 1.14
NECK_Y = 340
EXPRESSIONS = ('normal', 'smile', 'sad', 'surprised', 'angry', 'shy')
INK = '#2a2230'


class Paint:
    """Colours of one drawing: as they are, or every fill in one silhouette colour."""

    def __init__(self, silhouette=None):
        self.silhouette = silhouette

    def __call__(self, color):
        return self.silhouette if self.silhouette else color

    def line(self, color):
        return self.silhouette if self.silhouette else darken(color, 0.5)


# --- the cast --------------------------------------------------------------------------------

CAST = {
    'minato': dict(sex='m', skin='#e8b48a', hair='#262b3d', eyes='#3f6470', hairstyle='messy',
                   styles={'casual': 'open_shirt', 'work': 'work_jacket'}),
    'reiji': dict(sex='m', skin='#f2d4bf', hair='#17171f', eyes='#4e5870', hairstyle='parted', glasses=True,
                  styles={'casual': 'cardigan', 'suit': 'suit'}),
    'sota': dict(sex='m', skin='#eebd92', hair='#c98446', eyes='#a66a2a', hairstyle='fluffy',
                 styles={'casual': 'hoodie'}),
    'ritsu': dict(sex='m', skin='#f5ded0', hair='#b9bdcb', eyes='#6a5a90', hairstyle='long', bandage=True,
                  styles={'casual': 'turtleneck'}),
    'chizuru': dict(sex='f', skin='#f0cdb2', hair='#7a5646', eyes='#6a4a34', hairstyle='bun', age=True,
                    styles={'casual': 'apron'}),
    # The heroine is never a sprite; stills show her from behind.
    'heroine': dict(sex='f', skin='#f6d8c4', hair='#3e2a24', eyes='#5a3a2a', hairstyle='straight',
                    styles={'casual': 'blouse', 'yukata': 'yukata', 'coat': 'coat'}),
    'miu': dict(sex='f', skin='#f8dccb', hair='#9a5636', eyes='#8a6434', hairstyle='bob',
                styles={'casual': 'blouse'}),
}


# --- head ------------------------------------------------------------------------------------

def head_path(sex):
    if sex == 'f':
        return ('M 150 215 C 150 150 192 118 240 118 C 288 118 330 150 330 215 L 330 250 '
                'C 326 296 284 336 240 342 C 196 336 154 296 150 250 Z')
    return ('M 146 215 C 146 148 190 114 240 114 C 290 114 334 148 334 215 L 334 252 '
            'C 331 300 288 342 240 350 C 192 342 149 300 146 252 Z')


def back_hair(svg, c, p):
    hair = p(c['hair'])
    edge = p.line(c['hair'])
    style = c['hairstyle']
    if style == 'long':
        svg.path('M 150 230 C 120 140 180 92 240 92 C 300 92 360 140 330 230 C 350 330 340 420 330 430 '
                 'L 150 430 C 140 400 130 330 150 230 Z', hair, stroke=edge, stroke_width=3)
    elif style == 'bob':
        svg.path('M 132 250 C 118 150 176 96 240 96 C 304 96 362 150 348 250 C 352 300 350 340 338 362 '
                 'C 320 372 300 368 292 352 L 188 352 C 180 368 160 372 142 362 C 130 340 128 300 132 250 Z',
                 hair, stroke=edge, stroke_width=3)
    elif style == 'bun':
        svg.circle(240, 100, 44, hair, stroke=edge, stroke_width=3)
        svg.path('M 140 250 C 128 150 180 104 240 104 C 300 104 352 150 340 250 Z', hair, stroke=edge,
                 stroke_width=3)
    elif style == 'fluffy':
        for x, y, r in ((150, 200, 34), (330, 200, 34), (168, 140, 40), (312, 140, 40), (240, 110, 52),
                        (140, 250, 26), (340, 250, 26)):
            svg.circle(x, y, r, hair, stroke=edge, stroke_width=3)
    else:
        svg.path('M 136 252 C 124 150 176 96 240 96 C 304 96 356 150 344 252 Z', hair, stroke=edge,
                 stroke_width=3)


def front_hair(svg, c, p):
    hair = p(c['hair'])
    edge = p.line(c['hair'])
    shine = p(lighten(c['hair'], 0.28))
    style = c['hairstyle']
    if style == 'messy':
        svg.path('M 138 248 L 144 176 C 160 124 204 100 250 102 C 300 104 338 136 344 196 L 342 250 '
                 'L 326 206 L 314 236 L 300 186 L 284 222 L 266 178 L 248 214 L 230 176 L 210 214 '
                 'L 194 180 L 176 226 L 162 200 Z', hair, stroke=edge, stroke_width=3, stroke_linejoin='round')
        svg.path('M 200 130 C 230 118 270 118 296 132', 'none', stroke=shine, stroke_width=6,
                 stroke_linecap='round')
    elif style == 'parted':
        svg.path('M 140 246 C 136 150 190 104 252 104 C 312 106 348 150 342 238 L 334 196 '
                 'C 318 164 290 154 262 156 C 226 160 196 184 178 222 L 168 200 L 154 246 Z', hair,
                 stroke=edge, stroke_width=3, stroke_linejoin='round')
        svg.path('M 250 112 C 232 130 214 150 196 176', 'none', stroke=shine, stroke_width=5,
                 stroke_linecap='round')
    elif style == 'fluffy':
        svg.path('M 146 226 C 138 150 188 110 240 110 C 292 110 342 150 334 226 Q 240 180 146 226 Z', hair,
                 stroke=edge, stroke_width=3)
        for x, y, r in ((168, 196, 24), (204, 186, 26), (242, 182, 27), (280, 186, 26), (314, 198, 24)):
            svg.circle(x, y, r, hair)
        svg.path('M 150 214 Q 168 228 186 212 Q 204 226 224 206 Q 244 222 262 206 Q 282 224 298 210 '
                 'Q 316 226 332 212', 'none', stroke=edge, stroke_width=3, stroke_linecap='round')
        svg.path('M 206 136 C 230 126 262 126 282 138', 'none', stroke=shine, stroke_width=6,
                 stroke_linecap='round')
    elif style == 'long':
        svg.path('M 140 280 C 130 160 184 108 244 108 C 304 110 346 156 340 240 L 330 214 '
                 'C 316 186 300 176 286 174 C 268 200 240 214 214 220 C 196 236 172 258 160 300 '
                 'L 146 300 Z', hair, stroke=edge, stroke_width=3, stroke_linejoin='round')
        svg.path('M 212 130 C 236 122 266 122 290 134', 'none', stroke=shine, stroke_width=5,
                 stroke_linecap='round')
    elif style == 'bob':
        svg.path('M 140 268 C 132 160 184 110 240 110 C 296 110 348 160 340 268 L 326 214 L 312 228 '
                 'L 298 198 C 270 204 222 204 190 196 L 170 226 L 156 214 Z', hair, stroke=edge,
                 stroke_width=3, stroke_linejoin='round')
        svg.path('M 208 134 C 232 124 262 124 286 136', 'none', stroke=shine, stroke_width=6,
                 stroke_linecap='round')
        # hair clip
        svg.rect(296, 170, 34, 12, p('#f2c84a'), rx=6, transform='rotate(-30 313 176)',
                 stroke=p.line('#f2c84a'), stroke_width=2)
    elif style == 'bun':
        svg.path('M 146 250 C 140 156 188 116 240 116 C 292 116 340 156 334 250 L 322 216 '
                 'C 300 180 270 168 244 166 C 216 168 186 182 164 214 Z', hair, stroke=edge,
                 stroke_width=3, stroke_linejoin='round')
        svg.path('M 244 118 L 244 166', 'none', stroke=edge, stroke_width=3)
        for x in (190, 292):
            svg.path('M %d 140 C %d 160 %d 180 %d 200' % (x, x - 6, x - 8, x - 12), 'none',
                     stroke=p('#c8c0b8'), stroke_width=4, stroke_linecap='round')


def back_of_head(svg, c, p):
    """The head seen from behind: hair covers it all."""
    hair = p(c['hair'])
    edge = p.line(c['hair'])
    back_hair(svg, c, p)
    svg.path('M 142 250 C 136 150 186 104 240 104 C 294 104 344 150 338 250 C 336 300 300 342 240 346 '
             'C 180 342 144 300 142 250 Z', hair, stroke=edge, stroke_width=3)
    if c['hairstyle'] == 'long':
        svg.path('M 226 320 C 220 400 230 480 236 560 L 252 560 C 258 480 262 400 254 320 Z', hair,
                 stroke=edge, stroke_width=3)
    elif c['hairstyle'] == 'straight':
        svg.path('M 144 250 C 132 380 146 520 164 610 Q 240 630 316 610 C 334 520 348 380 336 250 Z', hair,
                 stroke=edge, stroke_width=3)
        svg.path('M 200 140 C 190 300 196 460 204 600 M 280 140 C 290 300 284 460 276 600', 'none',
                 stroke=p(lighten(c['hair'], 0.2)), stroke_width=4, stroke_linecap='round')


# --- faces -----------------------------------------------------------------------------------

EYE_OPENING = {  # expression: (height above the centre line, below it, tilt of the inner corner)
    'normal': (20, 14, 0),
    'surprised': (27, 20, 0),
    'angry': (12, 12, 10),
    'sad': (14, 13, -8),
    'shy': (17, 13, 0),
}


def eye(svg, c, p, x, expression, side):
    """One eye centred on (x, 262); side is -1 for the eye on our left, +1 for the one on our right."""
    y = 262
    female = c['sex'] == 'f'
    width = 34 if female else 31
    ink = p(INK)
    if expression == 'smile':
        # closed, happy eyes: arcs
        svg.path('M %d %d Q %d %d %d %d' % (x - width, y + 4, x, y - 20, x + width, y + 4), 'none', stroke=ink,
                 stroke_width=7 if female else 6, stroke_linecap='round')
        return
    up, down, tilt = EYE_OPENING[expression]
    if female:
        up += 4
    look = -7 if expression == 'shy' else 0
    outline = ('M %g %g C %g %g %g %g %g %g C %g %g %g %g %g %g Z' % (
        x - width, y, x - width * 0.7, y - up * 1.33, x + width * 0.7, y - up * 1.33, x + width, y - 2,
        x + width * 0.6, y + down * 1.33, x - width * 0.6, y + down * 1.33, x - width, y))
    svg.group(transform='rotate(%d %d %d)' % (-side * tilt, x, y))
    svg.path(outline, p('#ffffff'))
    svg.group(clip_path=svg.clip('<path d="%s"/>' % outline))
    r = (16 if female else 14) * (0.8 if expression == 'surprised' else 1.0)
    cy = y + 2
    svg.ellipse(x + look, cy, r, r * 1.22, p(c['eyes']))
    svg.ellipse(x + look, cy - r * 0.5, r, r * 0.6, p(darken(c['eyes'], 0.3)), opacity=0.6)
    svg.ellipse(x + look, cy + 2, r * 0.48, r * 0.6, p(darken(c['eyes'], 0.6)))
    svg.circle(x + look - r * 0.38, cy - r * 0.45, r * 0.3, p('#ffffff'))
    svg.circle(x + look + r * 0.4, cy + r * 0.5, r * 0.14, p('#ffffff'), opacity=0.8)
    svg.end()
    svg.path('M %g %g C %g %g %g %g %g %g' % (
        x - width - 3, y + 1, x - width * 0.7, y - up * 1.36 - 1, x + width * 0.7, y - up * 1.36 - 1,
        x + width + 3, y - 3), 'none', stroke=ink, stroke_width=7 if female else 5.5, stroke_linecap='round')
    if female:
        outer = x + side * (width + 2)
        svg.path('M %g %g l %d -9' % (outer, y - 2, side * 9), 'none', stroke=ink, stroke_width=4,
                 stroke_linecap='round')
    svg.path('M %g %g Q %g %g %g %g' % (x - width * 0.6, y + down + 1, x, y + down + 4, x + width * 0.6,
                                       y + down + 1),
             'none', stroke=p(darken(c['skin'], 0.35)), stroke_width=2.5, stroke_linecap='round')
    svg.end()


def brow(svg, c, p, x, expression, side):
    """side -1: the brow on our left. Inner end is towards the centre."""
    y = 216
    inner = x - side * 28
    outer = x + side * 30
    inner_y, outer_y, mid = y, y - 2, -6
    if expression == 'sad':
        inner_y, outer_y, mid = y - 10, y + 2, -2
    elif expression == 'surprised':
        inner_y, outer_y, mid = y - 14, y - 12, -8
    elif expression == 'angry':
        inner_y, outer_y, mid = y + 10, y - 8, 0
    elif expression == 'shy':
        inner_y, outer_y, mid = y - 6, y, -3
    elif expression == 'smile':
        inner_y, outer_y, mid = y - 3, y - 4, -8
    color = p(darken(c['hair'], 0.25))
    svg.path('M %d %d Q %d %d %d %d' % (inner, inner_y, x, min(inner_y, outer_y) + mid, outer, outer_y), 'none',
             stroke=color, stroke_width=7 if c['sex'] == 'm' else 5, stroke_linecap='round')


def mouth(svg, c, p, expression):
    x, y = CX, 316
    ink = p(INK)
    lip = p(darken(c['skin'], 0.3))
    inside = p('#9c3a44')
    if expression == 'normal':
        svg.path('M %d %d Q %d %d %d %d' % (x - 14, y, x, y + 4, x + 14, y), 'none', stroke=lip, stroke_width=4,
                 stroke_linecap='round')
    elif expression == 'smile':
        svg.path('M %d %d Q %d %d %d %d Z' % (x - 24, y - 4, x, y + 26, x + 24, y - 4), inside, stroke=ink,
                 stroke_width=3, stroke_linejoin='round')
        svg.path('M %d %d Q %d %d %d %d Z' % (x - 20, y - 2, x, y + 4, x + 20, y - 2), p('#ffffff'))
    elif expression == 'sad':
        svg.path('M %d %d Q %d %d %d %d' % (x - 14, y + 6, x, y - 4, x + 14, y + 6), 'none', stroke=lip,
                 stroke_width=4, stroke_linecap='round')
    elif expression == 'surprised':
        svg.ellipse(x, y + 4, 11, 14, inside, stroke=ink, stroke_width=3)
    elif expression == 'angry':
        svg.path('M %d %d Q %d %d %d %d' % (x - 18, y + 6, x, y - 2, x + 18, y + 6), 'none', stroke=ink,
                 stroke_width=5, stroke_linecap='round')
    elif expression == 'shy':
        svg.path('M %d %d q 6 -5 12 0 q 6 5 12 0' % (x - 12, y + 2), 'none', stroke=lip, stroke_width=4,
                 stroke_linecap='round')


def face(svg, c, p, expression):
    skin = p(c['skin'])
    # cheeks warm a little when smiling; blush when shy
    if expression in ('shy', 'smile'):
        blush = p('#f08a8a')
        opacity = 0.55 if expression == 'shy' else 0.25
        for x in (CX - 62, CX + 62):
            svg.ellipse(x, 300, 26, 12, blush, opacity=opacity)
        if expression == 'shy':
            for x in (CX - 72, CX + 52):
                for i in range(3):
                    svg.line(x + i * 9, 306, x + i * 9 + 6, 294, p('#e06060'), width=2.5, stroke_linecap='round')
    for side, x in ((-1, CX - 48), (1, CX + 48)):
        eye(svg, c, p, x, expression, side)
        brow(svg, c, p, x, expression, side)
    # nose
    svg.path('M %d 282 q -4 12 4 14' % (CX + 2), 'none', stroke=p(darken(c['skin'], 0.25)), stroke_width=3,
             stroke_linecap='round')
    mouth(svg, c, p, expression)
    if c.get('age'):
        for x, d in ((CX - 36, -1), (CX + 36, 1)):
            svg.path('M %d 300 q %d 10 %d 22' % (x, d * 6, d * 2), 'none', stroke=p(darken(c['skin'], 0.18)),
                     stroke_width=2, stroke_linecap='round')
    if c.get('glasses'):
        frame = p('#3a3a48')
        for x in (CX - 48, CX + 48):
            svg.rect(x - 42, 236, 84, 52, 'none', rx=14, stroke=frame, stroke_width=4)
            svg.rect(x - 30, 244, 30, 8, p('#ffffff'), rx=4, opacity=0.35)
        svg.path('M %d 256 Q %d 248 %d 256' % (CX - 8, CX, CX + 8), 'none', stroke=frame, stroke_width=4)
    if expression == 'surprised':
        svg.path('M 330 190 q 10 16 0 24 q -10 -8 0 -24 z', p('#bfe4ff'), stroke=p('#6aa8d8'), stroke_width=2)
    if expression == 'angry':
        x, y = 320, 160
        vein = p('#d8404a')
        for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1)):
            svg.path('M %d %d q %d %d %d %d' % (x + dx * 4, y + dy * 4, dx * 10, 0, dx * 10, dy * 10), 'none',
                     stroke=vein, stroke_width=4, stroke_linecap='round')
    return skin


# --- bodies and clothes ----------------------------------------------------------------------

TORSO = ('M 132 960 L 138 770 C 132 660 120 570 112 500 C 122 446 170 414 204 404 L 276 404 '
         'C 310 414 358 446 368 500 C 360 570 348 660 342 770 L 348 960 Z')
ARM = ('M 112 450 C 80 464 66 500 64 560 L 58 760 C 56 820 60 860 64 900 L 124 900 C 126 850 128 810 130 760 '
       'L 136 560 C 134 500 126 468 112 450 Z')


def mirrored(d):
    """The path mirrored about the figure's centre line (absolute commands only)."""
    out, is_x = [], True
    for token in d.split():
        if token.isalpha():
            out.append(token)
            is_x = True
            continue
        value = float(token)
        out.append(('%g' % (2 * CX - value)) if is_x else token)
        is_x = not is_x
    return ' '.join(out)


def torso_path(sex):
    return TORSO


def arms(svg, c, p, color, cuff=None):
    """Both arms hanging at the sides, with the hands; drawn over the torso's edges."""
    for d in (ARM, mirrored(ARM)):
        svg.path(d, p(color), stroke=p.line(color), stroke_width=3)
    for x in (94, CX * 2 - 94):
        svg.ellipse(x, 930, 26, 34, p(c['skin']), stroke=p.line(c['skin']), stroke_width=3)
        if cuff:
            svg.rect(x - 32, 888, 64, 16, p(cuff), rx=6, stroke=p.line(cuff), stroke_width=2)
    if c.get('bandage'):
        x = CX * 2 - 94
        for y in (918, 936):
            svg.rect(x - 26, y, 52, 12, p('#f6f4ee'), rx=4, stroke=p('#d8d4cc'), stroke_width=2)


def neck(svg, c, p):
    width = 26 if c['sex'] == 'f' else 30
    skin = p(c['skin'])
    svg.rect(CX - width, 318, 2 * width, 104, skin, stroke=p.line(c['skin']), stroke_width=3)
    svg.path('M %d 330 Q %d 352 %d 330 L %d 350 Q %d 372 %d 350 Z' % (
        CX - width + 1, CX, CX + width - 1, CX + width - 1, CX, CX - width + 1), p(darken(c['skin'], 0.14)))


def narrow(svg, c):
    """Opens the group in which a woman's clothes are drawn: the same cut, narrower."""
    factor = 0.86 if c['sex'] == 'f' else 1.0
    svg.group(transform='translate(%d 0) scale(%s 1) translate(%d 0)' % (CX, factor, -CX))


def outfit(svg, c, p, style):
    sex = c['sex']
    kind = c['styles'][style]
    body = torso_path(sex)

    def base(color):
        svg.path(body, p(color), stroke=p.line(color), stroke_width=3)

    if kind == 'open_shirt':
        base('#4a78a8')
        svg.path('M 170 410 C 190 460 210 520 240 560 C 270 520 290 460 310 410 L 300 960 L 180 960 Z',
                 p('#f6f4ee'), stroke=p.line('#f6f4ee'), stroke_width=3)
        svg.path('M 206 412 Q 240 446 274 412', 'none', stroke=p(darken('#f6f4ee', 0.2)), stroke_width=4)
        for side in (-1, 1):
            svg.path('M %d 406 L %d 470 L %d 520 L %d 428 Z' % (CX + side * 36, CX + side * 72, CX + side * 64,
                                                              CX + side * 92),
                     p('#5d8cbc'), stroke=p.line('#4a78a8'), stroke_width=3)
        arms(svg, c, p, '#4a78a8', cuff='#5d8cbc')
        svg.rect(300, 560, 44, 44, p('#3f6a98'), rx=4)
    elif kind == 'work_jacket':
        base('#2f405e')
        svg.line(CX, 430, CX, 960, p('#c8ccd4'), width=4)
        svg.rect(290, 560, 74, 52, p('#3a4e72'), rx=4, stroke=p.line('#2f405e'), stroke_width=2)
        svg.rect(300, 570, 54, 14, p('#f2f2ee'), rx=2)
        # towel round the neck
        svg.path('M 170 420 C 190 470 226 480 240 476 C 254 480 290 470 310 420 L 330 428 C 316 500 296 560 '
                 '286 620 L 262 616 C 268 560 270 520 254 496 L 226 496 C 210 520 212 560 218 616 L 194 620 '
                 'C 184 560 164 500 150 428 Z', p('#f4f4ee'), stroke=p.line('#d8d8d0'), stroke_width=3)
        arms(svg, c, p, '#2f405e', cuff='#263550')
    elif kind == 'cardigan':
        base('#8c9098')
        svg.path('M 196 408 L 240 520 L 284 408 Z', p('#f8f8f4'), stroke=p.line('#f8f8f4'), stroke_width=3)
        for side in (-1, 1):
            svg.path('M %d 406 L %d 440 L %d 452 Z' % (CX + side * 40, CX + side * 12, CX + side * 44),
                     p('#ffffff'), stroke=p.line('#f8f8f4'), stroke_width=2)
        svg.path('M 196 410 L 240 530 L 240 960 M 284 410 L 240 530', 'none', stroke=p.line('#8c9098'),
                 stroke_width=3)
        for y in (600, 680, 760, 840):
            svg.circle(CX - 12, y, 6, p('#3a3a40'))
        arms(svg, c, p, '#8c9098', cuff='#7c8088')
    elif kind == 'suit':
        base('#34363e')
        svg.path('M 192 408 L 240 560 L 288 408 Z', p('#f8f8f4'), stroke=p.line('#f8f8f4'), stroke_width=3)
        svg.path('M 230 432 L 250 432 L 256 448 L 248 560 L 240 576 L 232 560 L 224 448 Z', p('#2e4a7a'),
                 stroke=p.line('#2e4a7a'), stroke_width=2)
        for side in (-1, 1):
            svg.path('M %d 404 L %d 470 L %d 500 L %d 620 L %d 600 L %d 480 L %d 410 Z' % (
                CX + side * 48, CX + side * 84, CX + side * 60, CX + side * 6, CX + side * 40, CX + side * 60,
                CX + side * 80), p('#40434c'), stroke=p.line('#34363e'), stroke_width=3)
        svg.circle(CX - 8, 700, 7, p('#202228'))
        svg.rect(300, 560, 50, 8, p('#f0f0ec'))
        arms(svg, c, p, '#34363e', cuff='#f8f8f4')
    elif kind == 'hoodie':
        base('#3fb0a8')
        svg.path('M 150 430 C 160 390 320 390 330 430 C 320 470 290 486 240 488 C 190 486 160 470 150 430 Z',
                 p('#36988f'), stroke=p.line('#3fb0a8'), stroke_width=3)
        svg.path('M 196 420 Q 240 462 284 420', 'none', stroke=p.line('#3fb0a8'), stroke_width=3)
        for x in (214, 266):
            svg.line(x, 456, x - 2, 600, p('#f6f6f0'), width=5, stroke_linecap='round')
            svg.circle(x - 2, 604, 6, p('#f6f6f0'))
        svg.path('M 150 800 L 330 800 L 350 920 L 130 920 Z', p('#38a098'), stroke=p.line('#3fb0a8'),
                 stroke_width=3)
        arms(svg, c, p, '#3fb0a8', cuff='#36988f')
    elif kind == 'turtleneck':
        svg.path(body, p('#5a5e6e'), stroke=p.line('#5a5e6e'), stroke_width=3)
        svg.path('M 150 440 L 196 410 L 284 410 L 330 440 L 320 960 L 160 960 Z', p('#23242e'),
                 stroke=p.line('#23242e'), stroke_width=3)
        svg.rect(CX - 40, 360, 80, 70, p('#23242e'), rx=18, stroke=p.line('#23242e'), stroke_width=3)
        for y in (378, 396, 414):
            svg.line(CX - 34, y, CX + 34, y, p('#363846'), width=3)
        arms(svg, c, p, '#5a5e6e', cuff='#23242e')
        # a pendant: a small silver note
        svg.circle(CX + 8, 560, 9, p('#d8dce6'))
        svg.line(CX + 16, 560, CX + 16, 524, p('#d8dce6'), width=3)
    elif kind == 'apron':
        base('#d9a441')
        svg.path('M 200 414 L 240 480 L 280 414 Z', p('#f4ece0'), stroke=p.line('#f4ece0'), stroke_width=3)
        for y in (430, 448, 466):
            svg.line(CX - 26 + (y - 414) * 0.5, y, CX + 26 - (y - 414) * 0.5, y, p('#7fa0c0'), width=3)
        svg.path('M 168 540 L 312 540 L 340 960 L 140 960 Z', p('#5c8a5a'), stroke=p.line('#5c8a5a'),
                 stroke_width=3)
        svg.line(168, 540, 200, 420, p('#5c8a5a'), width=8)
        svg.line(312, 540, 280, 420, p('#5c8a5a'), width=8)
        svg.rect(196, 640, 88, 60, p('#527c50'), rx=6, stroke=p.line('#5c8a5a'), stroke_width=2)
        arms(svg, c, p, '#d9a441', cuff='#c8943a')
    elif kind == 'blouse':
        base('#2e3f66')
        svg.path('M 176 420 L 240 600 L 304 420 Z', p('#fbf6f0'), stroke=p.line('#fbf6f0'), stroke_width=3)
        for side in (-1, 1):
            svg.path('M %d 414 Q %d 452 %d 456 Q %d 446 %d 420 Z' % (CX + side * 4, CX + side * 30,
                                                                    CX + side * 52, CX + side * 56,
                                                                    CX + side * 40),
                     p('#ffffff'), stroke=p.line('#fbf6f0'), stroke_width=2)
        svg.path('M 226 452 L 240 462 L 254 452 L 258 476 L 240 468 L 222 476 Z', p('#e8788f'))
        # lanyard and ID card
        svg.path('M 196 420 L 226 640 M 284 420 L 254 640', 'none', stroke=p('#e8788f'), stroke_width=4)
        svg.rect(212, 636, 56, 72, p('#ffffff'), rx=4, stroke=p.line('#ffffff'), stroke_width=2)
        svg.rect(220, 646, 40, 26, p('#9fc4e0'), rx=2)
        svg.rect(220, 680, 40, 6, p('#8a8a90'))
        arms(svg, c, p, '#2e3f66', cuff='#fbf6f0')


# --- the figure --------------------------------------------------------------------------------

def figure(svg, key, style='casual', expression='normal', x=CX, y=H, scale=1.0, silhouette=None, back=False):
    """Draws a character with its bottom centre at (x, y) of `svg`, `scale` times sprite size."""
    c = CAST[key]
    if style not in c['styles']:
        raise KeyError('style=%s for %s' % (style, key))
    if expression not in EXPRESSIONS:
        raise KeyError('expression=' + expression)
    p = Paint(silhouette)
    svg.group(transform='translate(%s %s) scale(%s) translate(%d %d)' % (x, y, scale, -CX, -H))
    head = 'translate(%d %d) scale(%s) translate(%d %d)' % (CX, NECK_Y, HEAD_SCALE, -CX, -NECK_Y)
    if back:
        narrow(svg, c)
        outfit_back(svg, c, p, style)
        svg.end()
        svg.group(transform=head)
        back_of_head(svg, c, p)
        svg.end()
    else:
        svg.group(transform=head)
        back_hair(svg, c, p)
        svg.end()
        neck(svg, c, p)
        narrow(svg, c)
        outfit(svg, c, p, style)
        svg.end()
        if c['hairstyle'] == 'long':
            # the tail over the shoulder
            svg.path('M 300 300 C 330 380 318 470 296 560 C 290 580 270 584 272 560 C 286 480 292 400 276 320 Z',
                     p(c['hair']), stroke=p.line(c['hair']), stroke_width=3)
            svg.rect(276, 420, 30, 14, p('#6a5a90'), rx=6, transform='rotate(-12 290 427)')
        svg.group(transform=head)
        svg.path(head_path(c['sex']), p(c['skin']), stroke=p.line(c['skin']), stroke_width=3)
        for x_ear in (CX - 92, CX + 92):
            svg.ellipse(x_ear, 262, 14, 22, p(c['skin']), stroke=p.line(c['skin']), stroke_width=3)
        front_hair(svg, c, p)
        face(svg, c, p, expression)
        svg.end()
    svg.end()


def outfit_back(svg, c, p, style):
    kind = c['styles'][style]
    color = {'open_shirt': '#4a78a8', 'work_jacket': '#2f405e', 'cardigan': '#8c9098', 'suit': '#34363e',
             'hoodie': '#3fb0a8', 'turtleneck': '#5a5e6e', 'apron': '#d9a441', 'blouse': '#f2e6da',
             'yukata': '#34508c', 'coat': '#c8b08a'}[kind]
    neck(svg, c, p)
    svg.path(torso_path(c['sex']), p(color), stroke=p.line(color), stroke_width=3)
    svg.line(CX, 430, CX, 960, p.line(color), width=2, opacity=0.5)
    if kind == 'hoodie':
        svg.path('M 160 420 C 170 380 310 380 320 420 L 300 560 C 260 580 220 580 180 560 Z', p('#36988f'),
                 stroke=p.line('#3fb0a8'), stroke_width=3)
    elif kind == 'yukata':
        for x, y in ((170, 500), (290, 560), (200, 820), (300, 880), (230, 640)):
            svg.circle(x, y, 16, p('#f4f0e6'), opacity=0.8)
        svg.rect(134, 690, 212, 76, p('#e8788f'), stroke=p.line('#e8788f'), stroke_width=3)
        svg.path('M 240 700 L 176 650 L 180 760 Z M 240 700 L 304 650 L 300 760 Z', p('#f29aaa'),
                 stroke=p.line('#e8788f'), stroke_width=3)
    arms(svg, c, p, color)


def build(params):
    svg = Svg(W, H)
    figure(svg, params['chara'], params['style'], params['expression'])
    return str(svg)
