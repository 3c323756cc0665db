' A program split over include files: one beside it, included twice but read once, and one in a
' library directory given with -I. Macros with and without arguments come from the includes.
#INCLUDE ONCE "shapes.inc"
#INCLUDE ONCE "shapes.inc"
#INCLUDE "numbers.inc"

#DEFINE GREETING "included and expanded"

FUNCTION ZRMAIN() AS LONG
    PRINT GREETING
    PRINT "square of 7: "; SQUARE(7)
    PRINT "area of 3 x 4: "; RectArea(3, 4)
    PRINT "sum 1..10: "; SumTo(10)
    PRINT "limit: "; LIMIT
END FUNCTION
