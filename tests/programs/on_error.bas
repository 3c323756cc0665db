' ON ERROR GOTO with RESUME NEXT (after the failing statement), RESUME (the failing statement
' again) and RESUME label; ERL is the failing statement's line; errors in a called procedure
' reach the caller's handler; an uncaught ERROR 7 ends the program with exit code 7.
SUB Check(BYVAL divisor AS LONG)
    IF divisor = 0 THEN ERROR 6
END SUB

SUB WithHandler()
    LOCAL divisor AS LONG
    ON ERROR GOTO handler
    PRINT "before"
    ERROR 5
    PRINT "after resume next"
    Check divisor
    PRINT "retried with"; divisor
    ERROR 8
    PRINT "not reached"
done:
    PRINT "at done"
    EXIT SUB
handler:
    PRINT "handled"; ERR; " line"; ERL
    IF ERR = 5 THEN RESUME NEXT
    IF ERR = 6 THEN
        divisor = 4
        RESUME
    END IF
    RESUME done
END SUB

SUB ResumeOutsideAHandler()
    ON ERROR GOTO handler
    RESUME NEXT
    EXIT SUB
handler:
    PRINT "RESUME without an error raises"; ERR
    RESUME done
done:
END SUB

FUNCTION ZRMAIN() AS LONG
    WithHandler
    WithHandler
    ResumeOutsideAHandler
    ON ERROR GOTO 0
    ERROR 7
END FUNCTION
