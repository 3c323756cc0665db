' The entry FUNCTION's result is the program's exit code.
FUNCTION Compute(BYVAL n AS LONG) AS LONG
    Compute = n * 6 + 1
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    PRINT "exiting with 43"
    ZRMAIN = Compute(7)
END FUNCTION
