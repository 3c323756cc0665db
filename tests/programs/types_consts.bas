' User TYPEs (nested, with string members), CONST and ENUM.
CONST Answer = 42
CONST Greeting$ = "hello"
CONST Doubled = Answer * 2
CONST Mixed = (Answer + 8) \ 5 MOD 3

ENUM Colour
    Red
    Green
    Blue = 10
    Violet
END ENUM

ENUM Size
    Small = 1, Medium, Large
END ENUM

TYPE Point
    x AS LONG
    y AS LONG
END TYPE

TYPE Box
    label AS STRING
    corner AS Point
    breadth AS LONG
    depth AS LONG
END TYPE

GLOBAL gOrigin AS Point

FUNCTION Area(BYVAL w AS LONG, BYVAL h AS LONG) AS LONG
    Area = w * h
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM b AS Box, c AS Box
    DIM p AS Point
    PRINT "constants: "; Answer; " "; Greeting$; " "; Doubled; " "; Mixed
    PRINT "Colour: "; Red; " "; Green; " "; Blue; " "; Violet
    PRINT "Size: "; Small; " "; Size.Medium; " "; Large
    p.x = 3
    p.y = 4
    PRINT "p: "; p.x; ","; p.y
    b.label = "crate"
    b.corner.x = p.x
    b.corner.y = p.y + 1
    b.breadth = 6
    b.depth = 7
    c.label = "other"
    c.breadth = 1
    PRINT b.label; " at "; b.corner.x; ","; b.corner.y; " area "; Area(b.breadth, b.depth)
    PRINT c.label; " breadth "; c.breadth; " corner "; c.corner.x; ","; c.corner.y
    gOrigin.x = -1
    gOrigin.y = gOrigin.x * 2
    PRINT "gOrigin: "; gOrigin.x; ","; gOrigin.y
    b.breadth += 4
    PRINT "wider: "; b.breadth
END FUNCTION
