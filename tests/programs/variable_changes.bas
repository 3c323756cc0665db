' A variable read into an expression and then changed before the expression uses the value:
' through a pointer, an array element, a member of a record, a BYREF parameter and a SUB.
TYPE Pair
    a AS LONG
    b AS LONG
END TYPE

SUB Clear(BYREF v AS LONG)
    v = 0
END SUB

FUNCTION ZRMAIN() AS LONG
    LOCAL x AS LONG, y AS LONG, p AS LONG, i AS LONG
    LOCAL r AS Pair
    DIM arr(5) AS LONG
    x = 11
    p = VARPTR(x)
    y = x
    POKE p, 99
    PRINT y; x
    arr(2) = 7
    y = arr(2)
    arr(2) = y * 3
    PRINT y; arr(2)
    r.a = 5: r.b = 6
    y = r.a + r.b
    r.a = y
    PRINT y; r.a; r.b
    x = 4
    y = x
    Clear x
    PRINT y; x
    FOR i = 1 TO 3
        x = i
        y = x + i
        x = y - 1
    NEXT
    PRINT x; y
    y = 1
    x = (y + 2) * (y + 3) - (y + 4) \ 2
    PRINT x
    FUNCTION = 0
END FUNCTION
