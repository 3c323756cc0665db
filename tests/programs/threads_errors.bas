' Errors belong to the thread that raised them: each thread's TRY catches its own error (raised
' in the thread's procedure or in one it calls), and ERR is each thread's own.
GLOBAL seen() AS LONG

SUB Raise(BYVAL code AS LONG)
    ERROR code
END SUB

FUNCTION Failing(BYVAL n AS LONG) AS LONG
    LOCAL i AS LONG, expected AS LONG
    expected = IIF(n MOD 2 = 0, 100 + n, 200 + n)
    FOR i = 1 TO 300
        TRY
            IF n MOD 2 = 0 THEN ERROR 100 + n ELSE Raise 200 + n
        CATCH
            IF ERR <> expected THEN
                seen(n) = -ERR
                EXIT FUNCTION
            END IF
            seen(n) = seen(n) + 1
        END TRY
        SLEEP 0
    NEXT
    FUNCTION = ERR
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM h(5) AS LONG
    LOCAL i AS LONG, code AS LONG
    REDIM seen(5)
    FOR i = 0 TO 5
        THREAD CREATE Failing(i) TO h(i)
    NEXT
    FOR i = 0 TO 5
        THREAD WAIT h(i)
        THREAD STATUS h(i) TO code
        PRINT "thread"; i; ": caught"; seen(i); " ERR"; code
        THREAD CLOSE h(i)
    NEXT
    PRINT "main ERR"; ERR
    TRY
        ERROR 5
    CATCH
        PRINT "main caught"; ERR
    END TRY
    FUNCTION = 0
END FUNCTION
