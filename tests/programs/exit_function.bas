' EXIT FUNCTION in the entry procedure ends the program with the result set so far.
FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG
    FOR i = 1 TO 10
        IF i = 3 THEN
            FUNCTION = i * 10
            EXIT FUNCTION
        END IF
        PRINT "i = "; i
    NEXT i
    PRINT "not reached"
END FUNCTION
