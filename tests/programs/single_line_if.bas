' A single-line IF ends with its line: the statements after THEN (or after ELSE), separated by
' colons, run only on their branch.
FUNCTION Pick(BYVAL n AS LONG) AS LONG
    IF n = 1 THEN Pick = 7: EXIT FUNCTION
    Pick = 3
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM a AS LONG, b AS LONG, i AS LONG
    PRINT Pick(1); " "; Pick(2)
    IF a = 1 THEN PRINT "wrong": PRINT "also wrong"
    PRINT "after the first IF"
    IF a = 0 THEN PRINT "then"; : PRINT " and more"
    IF a = 1 THEN PRINT "not this" ELSE PRINT "else"; : PRINT " and more"
    IF a = 0 THEN PRINT "then part" ELSE PRINT "else part": PRINT "only with else"
    IF a = 0 THEN IF b = 1 THEN PRINT "inner": PRINT "inner too"
    PRINT "nested done"
    FOR i = 1 TO 5
        IF i MOD 2 = 0 THEN b = b + i: ITERATE FOR
        a = a + i
    NEXT i
    PRINT a; " "; b
END FUNCTION
