' User types, unions, enumerations and constants.
CONST MaxItems = 10
CONST Title$ = "inventory"
CONST Ratio AS LONG = 4

ENUM Hue
    Red
    Green = 5
    Blue
END ENUM

ENUM Shape
    Circle, Square = 10, Triangle
END ENUM

ENUM
    FirstFlag = 1
    SecondFlag = 2
END ENUM

TYPE Point
    x AS LONG
    y AS LONG
END TYPE

TYPE Item
    id AS LONG
    qty AS LONG, price
    tag AS STRING * 16
    flags AS BYTE
    origin AS Point
END TYPE

UNION Converter
    asLong AS LONG
    asWord AS WORD
    asByte AS BYTE
END UNION

TYPE Node
    value AS LONG
    nextNode AS Node PTR
END TYPE

FUNCTION Area(BYVAL s AS LONG, BYVAL size AS LONG) AS LONG
    SELECT CASE s
        CASE Circle
            Area = 3 * size * size
        CASE Square
            Area = size * size
        CASE ELSE
            Area = size * size \ 2
    END SELECT
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM p AS Point
    DIM it AS Item
    DIM c AS Converter
    p.x = 3
    p.y = 4
    it.id = 1
    it.qty = MaxItems
    it.origin.x = p.x
    c.asLong = 258
    PRINT p.x * p.x + p.y * p.y
    PRINT it.origin.x; it.qty
    PRINT Title$
    PRINT Green; Blue; Ratio
    PRINT Area(Square, 3)
    FUNCTION = 0
END FUNCTION
