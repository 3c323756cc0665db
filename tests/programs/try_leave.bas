' Leaving a TRY by GOTO, EXIT FOR, EXIT FUNCTION, RETURN and ITERATE unregisters it: an error
' raised afterwards goes to the handler that is still active, never back into the dead TRY.
FUNCTION LeaveByExitFunction() AS LONG
    TRY
        LeaveByExitFunction = 1
        EXIT FUNCTION
    CATCH
        PRINT "dead TRY of EXIT FUNCTION"
    END TRY
END FUNCTION

FUNCTION LeaveByReturn() AS LONG
    TRY
        RETURN 2
    CATCH
        PRINT "dead TRY of RETURN"
    END TRY
END FUNCTION

SUB LeaveByGoto()
    TRY
        GOTO outside
    CATCH
        PRINT "dead TRY of GOTO"
    END TRY
outside:
    ERROR 21
END SUB

SUB LeaveLoops()
    LOCAL i AS LONG
    FOR i = 1 TO 5
        TRY
            IF i = 2 THEN ITERATE FOR
            IF i = 3 THEN EXIT FOR
        CATCH
            PRINT "dead TRY of FOR"
        END TRY
    NEXT i
    PRINT "left the loop at"; i
    ERROR 22
END SUB

SUB JumpsInsideTheTry()
    LOCAL n AS LONG
    TRY
again:
        n = n + 1
        GOSUB bump
        IF n < 30 THEN GOTO again
        ERROR 23
bump:
        n = n + 10
        RETURN
    CATCH
        PRINT "caught inside"; ERR; " n="; n
    END TRY
END SUB

FUNCTION ZRMAIN() AS LONG
    TRY
        PRINT LeaveByExitFunction()
        PRINT LeaveByReturn()
        ERROR 20
    CATCH
        PRINT "outer caught"; ERR
    END TRY
    TRY
        LeaveByGoto
    CATCH
        PRINT "outer caught"; ERR
    END TRY
    TRY
        LeaveLoops
    CATCH
        PRINT "outer caught"; ERR
    END TRY
    JumpsInsideTheTry
    ' Nothing is registered any more: this error ends the program with its number.
    ERROR 24
END FUNCTION
