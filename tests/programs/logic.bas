' Comparisons give 1 or 0; NOT is logical; AND, OR and XOR work on the bits.
FUNCTION ZRMAIN() AS LONG
    DIM a AS LONG, b AS LONG, t AS LONG, f AS LONG
    a = 3
    b = 7
    PRINT "3 = 7: "; a = b
    PRINT "3 <> 7: "; a <> b
    PRINT "3 < 7: "; a < b
    PRINT "3 <= 3: "; a <= a
    PRINT "3 > 7: "; a > b
    PRINT "7 >= 3: "; b >= a
    PRINT "-1 < 0: "; -1 < 0
    t = a < b
    f = a > b
    PRINT "stored: "; t; " "; f
    PRINT "NOT 0: "; NOT 0
    PRINT "NOT 5: "; NOT 5
    PRINT "12 AND 10: "; 12 AND 10
    PRINT "12 OR 10: "; 12 OR 10
    PRINT "12 XOR 10: "; 12 XOR 10
    PRINT "-1 AND 255: "; -1 AND 255
    PRINT "1 OR 2 AND 0: "; 1 OR 2 AND 0
    PRINT "a < b AND b < 10: "; a < b AND b < 10
    PRINT "a > b OR b = 7: "; a > b OR b = 7
    IF NOT (a > b) THEN PRINT "NOT (3 > 7) is true"
    IF NOT f THEN PRINT "NOT of a false comparison is true"
    IF a < b AND b < 10 THEN
        PRINT "both hold"
    END IF
    IF a > b OR a = 3 THEN PRINT "one holds"
    IF a = 3 XOR b = 7 THEN PRINT "wrong" ELSE PRINT "XOR of two truths is false"
    IF b THEN PRINT "a non-zero number is true"
    IF a - 3 THEN PRINT "wrong" ELSE PRINT "zero is false"
END FUNCTION
