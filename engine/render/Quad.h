#pragma once

#include <cstdint>

namespace engine {

// One vertex as the renderer uploads it: position, premultiplied colour, texture coordinate
// (v = 0 at the top of the picture).
struct Vertex {
    float x = 0, y = 0, z = 0;
    uint8_t r = 255, g = 255, b = 255, a = 255;
    float u = 0, v = 0;
};

// Four vertices of a rectangle (any affine image of one), drawn as two triangles
// (tl, bl, tr) and (br, tr, bl).
struct Quad {
    Vertex tl, bl, tr, br;

    void setColor(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
        for (Vertex* vertex : {&tl, &bl, &tr, &br}) {
            vertex->r = r;
            vertex->g = g;
            vertex->b = b;
            vertex->a = a;
        }
    }
};

}  // namespace engine
