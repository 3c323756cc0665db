' Floating values in every place a number can live.
TYPE Point
    x AS DOUBLE
    y AS SINGLE
    z AS EXTENDED
END TYPE

CONST Pi = 3.14159265358979
CONST Half = 1 / 2

GLOBAL total AS DOUBLE

FUNCTION Hypot(BYVAL a AS DOUBLE, BYVAL b AS DOUBLE) AS DOUBLE
    Hypot = SQR(a * a + b * b)
END FUNCTION

SUB Scale(BYREF v AS DOUBLE, BYVAL f AS SINGLE)
    v = v * f
END SUB

FUNCTION Third@(BYVAL x@) AS EXTENDED
    FUNCTION = x@ / 3
END FUNCTION

FUNCTION Area!(r!)
    Area! = Pi * r! * r!
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM p AS Point, a(3) AS DOUBLE, i AS LONG, d AS DOUBLE, s AS SINGLE, x#
    p.x = 1.5 : p.y = 2.25 : p.z = 1 / 3@
    PRINT p.x; " "; p.y; " "; p.z
    FOR i = 0 TO 3
        a(i) = i / 4
    NEXT
    PRINT a(0); " "; a(1); " "; a(2); " "; a(3)
    PRINT Hypot(3, 4); " "; Hypot(1, 1)
    d = 2.5
    Scale d, 4
    PRINT d
    PRINT Third@(1); " "; Area!(2)
    PRINT Pi; " "; Half
    total = 0
    FOR x# = 0 TO 1 STEP 0.25
        total = total + x#
    NEXT
    PRINT "sum of steps: "; total
    FOR x# = 1 TO 0 STEP -0.5
        PRINT x#; " ";
    NEXT
    PRINT
    s = 0.1
    d = s
    PRINT s; " "; d
    d = 0.1
    s = d
    PRINT s; " "; d
    x# = 10
    x# += 2.5 : PRINT x#
    x# /= 4 : PRINT x#
    x# *= -2 : PRINT x#
    INCR x#, 0.25 : PRINT x#
    PRINT -x#; " "; ABS(x#); " "; SGN(x#); " "; SGN(0.0)
    PRINT IIF(1, 0.5, 2); " "; IIF(0, 0.5, 2); " "; MAX(1.5, 2); " "; MIN(1.5, 2); " "; MAX(3, 2)
    SELECT CASE d
        CASE IS < 0.05: PRINT "small"
        CASE 0.05 TO 0.2: PRINT "tenth"
        CASE ELSE: PRINT "big"
    END SELECT
    IF 0.1 + 0.2 = 0.3 THEN PRINT "equal" ELSE PRINT "not equal"
    IF 0.5 > 0.25 AND 1 / 3 < 0.34 THEN PRINT "compared"
    ' A floating condition is true when it is not zero.
    d = 0.4
    IF d THEN PRINT "0.4 is true"
    IF NOT d THEN PRINT "wrong" ELSE PRINT "NOT 0.4 is false"
    d = 0
    WHILE d < 1
        d = d + 0.5
    WEND
    PRINT "after WHILE: "; d
END FUNCTION
