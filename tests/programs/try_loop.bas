' Ten thousand TRY blocks entered and left leave no registration behind and do not grow the
' stack; the next error is caught by the handler that is active then.
FUNCTION StackDepth() AS LONG
    LOCAL here AS LONG
    StackDepth = VARPTR(here)
END FUNCTION

SUB Work(BYVAL i AS LONG)
    TRY
        IF i MOD 1000 = 0 THEN ERROR 50
    CATCH
        IF i = 10000 THEN PRINT "caught at"; i; " ERR="; ERR
    END TRY
END SUB

FUNCTION ZRMAIN() AS LONG
    LOCAL i AS LONG, before AS LONG, caught AS LONG
    before = StackDepth()
    FOR i = 1 TO 10000
        TRY
            Work i
        CATCH
            PRINT "wrong handler"
        END TRY
    NEXT i
    PRINT "stack unchanged"; StackDepth() = before
    TRY
        FOR i = 1 TO 10000
            TRY
                caught = caught + 1
            CATCH
                PRINT "wrong handler"
            END TRY
        NEXT i
        ERROR 51
    CATCH
        PRINT "outer caught"; ERR; " after"; caught
    END TRY
    PRINT "stack unchanged"; StackDepth() = before
END FUNCTION
