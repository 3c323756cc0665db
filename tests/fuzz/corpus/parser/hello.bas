' The smallest complete program: the entry procedure prints one number.
FUNCTION ZRMAIN() AS LONG
    PRINT 42
END FUNCTION
