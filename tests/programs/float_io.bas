' Floating values through INPUT, DATA, files and procedures of other conventions.
DECLARE FUNCTION Mean CDECL (BYVAL a AS DOUBLE, BYVAL b AS DOUBLE) AS DOUBLE

FUNCTION Mean CDECL (BYVAL a AS DOUBLE, BYVAL b AS DOUBLE) AS DOUBLE
    Mean = (a + b) / 2
END FUNCTION

FUNCTION Sum3(BYVAL a AS SINGLE, BYVAL b AS EXTENDED, BYVAL c AS LONG) AS EXTENDED
    Sum3 = a + b + c
END FUNCTION

SUB Bump(BYREF x AS DOUBLE)
    x = x + 0.5
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM price AS DOUBLE, qty AS SINGLE, name$, total AS EXTENDED, d AS DOUBLE, k AS LONG
    INPUT "price? "; price
    INPUT "quantity? "; qty
    PRINT "total: "; price * qty
    FOR k = 1 TO 3
        READ d
        total = total + d
    NEXT
    PRINT "data total: "; total
    READ k
    PRINT "read into a LONG: "; k
    OPEN "values.txt" FOR OUTPUT AS #1
    PRINT #1, 1.25; ","; -3E-05
    WRITE #1, 0.5, "x", 2
    CLOSE #1
    OPEN "values.txt" FOR INPUT AS #1
    INPUT #1, d, price
    PRINT "from the file: "; d; " "; price
    CLOSE #1
    KILL "values.txt"
    PRINT Mean(1, 2); " "; Sum3(0.5, 0.25, 2)
    d = 1
    Bump d
    Bump d
    PRINT d
    WRITE 1.5, -2, "t"
    DATA 1.5, 2.25, 0.75, 2.5
END FUNCTION
