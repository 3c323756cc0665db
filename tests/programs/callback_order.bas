' A procedure that is called directly before any line takes its address (here a thread's start
' and CODEPTR, both in later procedures) is still called right: each procedure is compiled as
' soon as it is lowered, so whether it returns as a callback must be known from the start.
FUNCTION Twice(BYVAL n AS LONG) AS LONG
    Twice = n * 2
END FUNCTION

SUB UseDirectly
    LOCAL i AS LONG, total AS LONG
    FOR i = 1 TO 1000
        total = total + Twice(i)
    NEXT
    PRINT "direct "; Twice(21); " "; total
END SUB

SUB StartThread
    LOCAL h AS LONG, result AS LONG
    THREAD CREATE Twice(50) TO h
    THREAD WAIT h
    THREAD STATUS h TO result
    PRINT "thread "; result
    PRINT "address known "; CODEPTR(UseDirectly) <> 0
END SUB

FUNCTION ZRMAIN() AS LONG
    UseDirectly
    StartThread
    UseDirectly
END FUNCTION
