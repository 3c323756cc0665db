' FOR with a step known only at run time, in both directions, and a loop that never runs.
FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG, s AS LONG
    s = 3
    FOR i = 1 TO 10 STEP s
        PRINT i; " ";
    NEXT i
    PRINT
    s = -4
    FOR i = 10 TO -6 STEP s
        PRINT i; " ";
    NEXT i
    PRINT
    s = -1
    FOR i = 1 TO 5 STEP s
        PRINT "never"
    NEXT i
    s = 1000000000
    FOR i = -2147483647 - 1 TO 0 STEP s
        PRINT i; " ";
    NEXT i
    PRINT
    PRINT "done"
END FUNCTION
