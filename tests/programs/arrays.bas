' Arrays: DIM with and without a lower bound, LBOUND and UBOUND, REDIM and REDIM PRESERVE,
' string arrays, module-level arrays and arrays of TYPE records.
TYPE Pair
    key AS LONG
    value AS LONG
END TYPE

DIM gSquares(1 TO 5) AS LONG

SUB FillSquares
    LOCAL i AS LONG
    FOR i = 1 TO 5
        gSquares(i) = i * i
    NEXT i
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM plain(4) AS LONG
    DIM ranged(-2 TO 2) AS LONG
    DIM names(1 TO 3) AS STRING
    DIM pairs(0 TO 2) AS Pair
    DIM grow() AS LONG
    DIM i AS LONG, total AS LONG

    PRINT "plain: "; LBOUND(plain); " to "; UBOUND(plain)
    PRINT "ranged: "; LBOUND(ranged); " to "; UBOUND(ranged)
    FOR i = -2 TO 2
        ranged(i) = i * 10
    NEXT i
    PRINT "ranged values:";
    FOR i = LBOUND(ranged) TO UBOUND(ranged)
        PRINT " "; ranged(i);
    NEXT i
    PRINT
    PRINT "fresh elements are zero: "; plain(0) + plain(4)

    names(1) = "one"
    names(2) = "two"
    names(3) = names(1) + "+" + names(2)
    PRINT "names: "; names(1); ", "; names(2); ", "; names(3)

    FOR i = 0 TO 2
        pairs(i).key = i
        pairs(i).value = 100 + i
    NEXT i
    PRINT "pairs(2): "; pairs(2).key; " "; pairs(2).value

    FillSquares
    total = 0
    FOR i = 1 TO 5
        total = total + gSquares(i)
    NEXT i
    PRINT "sum of squares: "; total

    REDIM grow(1 TO 3)
    FOR i = 1 TO 3
        grow(i) = i
    NEXT i
    REDIM PRESERVE grow(1 TO 6)
    grow(6) = 6
    PRINT "after REDIM PRESERVE:";
    FOR i = 1 TO 6
        PRINT " "; grow(i);
    NEXT i
    PRINT
    PRINT "bounds: "; LBOUND(grow); " to "; UBOUND(grow)
    REDIM grow(0 TO 1)
    PRINT "after REDIM: "; grow(0); " "; grow(1); " bounds "; LBOUND(grow); " to "; UBOUND(grow)
END FUNCTION
