// tools/ccbc: the layout compiler kestro-ccbc. Layouts are written as readable JSON (the layout
// source) and compiled into version-5 ".ccbi" files; any ".ccbi" file can be dumped back as that
// JSON. Works on the engine's layout document model (engine/layout); of the rest of the engine it
// uses only the file utilities (engine/storage) and the log (engine/base).
//
// A layout source is one JSON object:
//   {
//     "jsControlled": false,                    optional; true adds "controller" to every node
//     "timelines": [{"id": 0, "name": "Intro", "duration": 2.0,
//                    "chain": -1 | id | "name",   optional, default -1 (nothing follows)
//                    "callbacks": [{"time": 1.0, "name": "onDone", "target": "root" | "owner"}],
//                    "sounds": [{"time": 1.0, "file": "se/a.wav", "pitch": 1, "pan": 0, "gain": 1}]}],
//     "autoPlay": -1 | id | "name",               optional, default -1 (none)
//     "root": NODE
//   }
//   NODE = {"class": "CCSprite", "controller": "",
//           "member": {"target": "root" | "owner", "name": "sprite"},
//           "animations": [{"timeline": id | "name",
//                           "properties": [{"name": "position", "type": "Position",
//                                           "keyframes": [{"time": 0, "easing": "cubicIn",
//                                                          "option": 2.0, "value": [10, 20]}]}]}],
//           "properties": [PROPERTY], "custom": [PROPERTY], "children": [NODE]}
//   PROPERTY = {"name": "position", "type": "Position", "value": VALUE, "platform": "ios" | "mac"}
// VALUE by type: Position [x, y, unit] with unit "bottomLeft" (default), "topLeft", "topRight",
// "bottomRight", "percent", "scaled"; Size [w, h, unit] with "absolute" (default), "percent",
// "inset", "horizontalPercent", "verticalPercent", "scaled"; ScaleLock [x, y, "absolute" |
// "scaled"]; FloatScale v or [v, "scaled"]; Point, PointLock, FloatXY, FloatVar [a, b]; Degrees,
// Float: a number ("nan", "inf", "-inf" as strings); Integer, IntegerLabeled, Byte: an integer;
// Check: true/false; Color3 [r, g, b]; Color4FVar [8 numbers]; Flip [x, y] booleans; Blendmode
// [src, dst]; SpriteFrame "file.png" or {"sheet": "a.plist", "frame": "f.png"}; Animation
// {"file", "name"}; Block {"selector", "target"}; BlockCCControl {"selector", "target",
// "events"}; Texture, FntFile, Text, FontTTF, CCBFile, String: a string. Keyframe values of
// Position and ScaleLock are [x, y]. Keyframes, callbacks and sounds are sorted by time.
#pragma once

#include <string>

#include "JsonLocator.h"
#include "engine/layout/LayoutDocument.h"

namespace ccbc {

// A problem in a layout source, with where it is.
struct SourceError {
    std::string file;
    TextPosition position;
    std::string message;

    // "file:line:column": where the error is, as compilers name it.
    std::string locus() const;
    // "file:line:column: error: message".
    std::string describe() const;
};

class LayoutSource {
public:
    // Reads a layout source. Returns false with the first problem in `error` (syntax errors,
    // unknown or duplicate members, values of the wrong shape or range, names of timelines that
    // do not exist). `fileName` only labels the error.
    static bool read(const std::string& text, const std::string& fileName, engine::LayoutDocument* document,
                     SourceError* error);

    // Writes a document as a layout source that read() turns back into an equal document.
    static std::string write(const engine::LayoutDocument& document);
};

}  // namespace ccbc
