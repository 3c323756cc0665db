' Errors raised two procedure calls deep reach the innermost TRY, with ERR set; the code after
' END TRY runs once; an error in a CATCH goes to the TRY around it; THROW is ERROR.
SUB Deep2(BYVAL code AS LONG)
    PRINT "deep2 raises"; code
    ERROR code
    PRINT "not reached"
END SUB

SUB Deep1(BYVAL code AS LONG)
    Deep2 code
    PRINT "not reached either"
END SUB

FUNCTION SafeDivide(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    TRY
        IF b = 0 THEN THROW 11
        SafeDivide = a \ b
    CATCH
        PRINT "THROW gives"; ERR
        SafeDivide = -1
    END TRY
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL runs AS LONG
    TRY
        PRINT "outer"
        TRY
            Deep1 42
            PRINT "no"
        CATCH
            PRINT "inner caught"; ERR
            runs = runs + 1
        END TRY
        PRINT "after inner"; runs
        TRY
            PRINT "second"
        CATCH
            PRINT "no error, no catch"
        END TRY
        TRY
            Deep1 5
        CATCH
            PRINT "catch raises"; ERR
            ERROR 6
        END TRY
        PRINT "not reached"
    CATCH
        PRINT "outer caught"; ERR
    END TRY
    PRINT SafeDivide(10, 2)
    PRINT SafeDivide(1, 0)
    PRINT "end"
END FUNCTION
