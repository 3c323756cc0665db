' Error handling: TRY ... CATCH, THROW, ERROR with ON ERROR GOTO.
FUNCTION SafeDivide(BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
    TRY
        IF b = 0 THEN THROW 11
        SafeDivide = a \ b
    CATCH
        SafeDivide = 0
    END TRY
END FUNCTION

SUB WithHandler()
    ON ERROR GOTO handler
    ERROR 5
    PRINT "not reached"
    EXIT SUB
handler:
    PRINT "handled"; ERR
    ON ERROR GOTO 0
END SUB

FUNCTION ZRMAIN() AS LONG
    PRINT SafeDivide(10, 2)
    PRINT SafeDivide(1, 0)
    TRY
        ERROR 7
    END TRY
    WithHandler
    FUNCTION = 0
END FUNCTION
