' DATA, READ and RESTORE: items are read in source order, across procedures' DATA lines;
' RESTORE starts again at the first item or just after a label.
FUNCTION SumNext(BYVAL count AS LONG) AS LONG
    LOCAL i AS LONG, v AS LONG, total AS LONG
    FOR i = 1 TO count
        READ v
        total = total + v
    NEXT i
    SumNext = total
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM a AS LONG, b AS LONG, c AS LONG
    READ a
    READ b
    PRINT "first two: "; a; " "; b
    PRINT "next three added: "; SumNext(3)
    RESTORE
    READ c
    PRINT "after RESTORE: "; c
    RESTORE squares
    READ a
    READ b
    PRINT "after RESTORE squares: "; a; " "; b
    RESTORE primes
    PRINT "primes added: "; SumNext(5)
    READ c
    PRINT "past the end: "; c
    EXIT FUNCTION
numbers:
    DATA 10, 20
    DATA 1, 2, 3
squares:
    DATA 1, 4, 9, 16
primes:
    DATA 2, 3, 5, 7, &H0B
END FUNCTION
