' Values computed once and used once, used twice, loaded from variables that change before the
' value is used, and comparisons that decide branches or are kept: each prints what BASIC means.
GLOBAL g AS LONG

FUNCTION Bump(BYREF v AS LONG) AS LONG
    v = v + 10
    FUNCTION = v
END FUNCTION

FUNCTION Twice(BYVAL n AS LONG) AS LONG
    FUNCTION = n * 2
END FUNCTION

SUB SetGlobal(BYVAL n AS LONG)
    g = n
END SUB

FUNCTION ZRMAIN() AS LONG
    LOCAL a AS LONG, b AS LONG, c AS LONG, t AS LONG, i AS LONG, s AS LONG
    a = 5
    b = a + Bump(a)
    PRINT "b ="; b; " a ="; a
    a = 3
    c = Bump(a) + a
    PRINT "c ="; c; " a ="; a
    g = 7
    t = g + Twice(g)
    SetGlobal 100
    PRINT "t ="; t; " g ="; g
    a = 4: b = 9
    t = (a < b)
    IF a < b THEN PRINT "less"; t ELSE PRINT "not less"; t
    IF (a - b) * 2 > -20 AND b \ a = 2 THEN PRINT "both"
    c = a * a - b \ 2 + (a XOR b) - (b AND 6) + (b MOD a)
    PRINT "c ="; c
    a = 1
    FOR i = 1 TO 5
        s = s + a * i
        a = a + 1
        IF s > 30 THEN EXIT FOR
    NEXT
    PRINT "s ="; s; " a ="; a; " i ="; i
    SELECT CASE a + b
        CASE 12 TO 13: PRINT "twelve or thirteen"
        CASE 14: PRINT "fourteen"
        CASE ELSE: PRINT "other"; a + b
    END SELECT
    a = 6
    b = a
    a = a + 1
    PRINT "a ="; a; " b ="; b
    c = 1
    c = c + c * c + (c - 1)
    PRINT "c ="; c
    a = -7
    PRINT a \ 2; a MOD 2; -a \ 2; ABS(a); a * -3
    FUNCTION = 0
END FUNCTION
