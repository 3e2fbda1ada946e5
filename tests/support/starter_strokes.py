"""The strokes of the starter characters, read from samples/SHORT.FRM.txt, and
how a hand draws them on TIBREN's writing grid (3 pixels a grid unit from
(152, 36)): the points of a drag, one every grid unit or so."""
import math
import os

SOURCE = os.path.join(os.path.dirname(__file__), "..", "..", "samples", "SHORT.FRM.txt")
BOX_X, BOX_Y, BOX_SCALE = 152, 36, 3


def strokes_of(number, source=SOURCE):
    """The strokes of the character with this number: lists of grid points."""
    strokes, current = [], None
    with open(source, encoding="utf-8") as lines:
        for line in lines:
            words = line.split("#")[0].split()
            if not words:
                continue
            if words[0] == "dictionaryNumber":
                current = int(words[1])
            elif words[0] == "stroke" and current == number:
                strokes.append([tuple(int(v) for v in p.split(",")) for p in words[1:]])
    if not strokes:
        raise ValueError("no character %d in %s" % (number, source))
    return strokes


def drag_points(stroke):
    """The screen points of a drag along the stroke."""
    points = []
    for (x1, y1), (x2, y2) in zip(stroke, stroke[1:]):
        steps = max(1, int(math.hypot(x2 - x1, y2 - y1)))
        for s in range(steps):
            points.append((x1 + (x2 - x1) * s / steps, y1 + (y2 - y1) * s / steps))
    points.append(stroke[-1])
    return [(BOX_X + round(x * BOX_SCALE), BOX_Y + round(y * BOX_SCALE)) for x, y in points]
