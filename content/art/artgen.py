#!/usr/bin/env python3
"""Writes the SVG of one picture of the art manifest.

    artgen.py <output.svg> <recipe> [key=value ...]

<recipe> names a module of recipes/ whose build(params) returns the SVG text; the key=value
words are its parameters, as the manifest line gives them. The file is rewritten only when its
text changes, so that the renderer runs again only for pictures whose drawing changed.
Standard library only.
"""

import importlib
import os
import sys

sys.dont_write_bytecode = True
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), 'recipes'))


def main(argv):
    if len(argv) < 3:
        sys.stderr.write('usage: artgen.py <output.svg> <recipe> [key=value ...]\n')
        return 2
    output, recipe = argv[1], argv[2]
    params = {}
    for word in argv[3:]:
        key, sep, value = word.partition('=')
        if not sep or not key:
            sys.stderr.write('artgen: parameter "%s" is not key=value\n' % word)
            return 2
        params[key] = value
    try:
        module = importlib.import_module(recipe)
    except ImportError:
        sys.stderr.write('artgen: no recipe "%s"\n' % recipe)
        return 2
    try:
        text = module.build(params)
    except KeyError as error:
        sys.stderr.write('artgen: recipe %s: unknown or missing parameter %s\n' % (recipe, error))
        return 2
    try:
        with open(output, encoding='utf-8') as existing:
            if existing.read() == text:
                return 0
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(output)), exist_ok=True)
    temporary = output + '.tmp'
    with open(temporary, 'w', encoding='utf-8') as out:
        out.write(text)
    os.replace(temporary, output)
    return 0


if __name__ == '__main__':
    sys.exit(main(sys.argv))
