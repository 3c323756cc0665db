' Namespaces, nested namespaces and qualified names.
NAMESPACE Geometry
    CONST Sides = 4

    TYPE Rect
        w AS LONG
        h AS LONG
    END TYPE

    FUNCTION Area(BYVAL w AS LONG, BYVAL h AS LONG) AS LONG
        Area = w * h
    END FUNCTION

    NAMESPACE Solid
        FUNCTION Volume(BYVAL w AS LONG, BYVAL h AS LONG, BYVAL d AS LONG) AS LONG
            Volume = w * h * d
        END FUNCTION
    END NAMESPACE
END NAMESPACE

NAMESPACE Text.Util
    ENUM Align
        AlignLeft
        AlignRight
    END ENUM

    FUNCTION Pad$(BYVAL s AS STRING, BYVAL n AS LONG)
        Pad$ = s & SPACE$(n)
    END FUNCTION
END NAMESPACE

FUNCTION ZRMAIN() AS LONG
    PRINT Geometry.Area(3, 4)
    PRINT Geometry.Solid.Volume(2, 3, 4)
    PRINT Text.Util.Pad$("x", 2); "|"
    FUNCTION = 0
END FUNCTION
