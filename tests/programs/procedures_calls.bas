' SUB and FUNCTION: BYVAL, BYREF, unstated passing (by value), OPTIONAL, early exits,
' results through the name and through FUNCTION, string results, and calls as statements.
GLOBAL gCalls AS LONG

SUB Bump(BYREF target AS LONG, BYVAL amount AS LONG)
    target = target + amount
    amount = 0
    gCalls = gCalls + 1
END SUB

SUB TryChange(n AS LONG)
    n = 999
END SUB

SUB Swap2(BYREF a AS LONG, BYREF b AS LONG)
    LOCAL t AS LONG
    t = a
    a = b
    b = t
END SUB

FUNCTION AddUp(BYVAL a AS LONG, OPTIONAL b AS LONG, OPTIONAL c AS LONG) AS LONG
    AddUp = a + b + c
END FUNCTION

FUNCTION Sign$(BYVAL n AS LONG)
    IF n < 0 THEN
        FUNCTION = "minus"
        EXIT FUNCTION
    END IF
    IF n = 0 THEN
        Sign$ = "zero"
        EXIT FUNCTION
    END IF
    Sign$ = "plus"
END FUNCTION

SUB Say(BYVAL text AS STRING, BYVAL times AS LONG)
    LOCAL i AS LONG
    IF times <= 0 THEN EXIT SUB
    FOR i = 1 TO times
        PRINT text;
    NEXT i
    PRINT
END SUB

FUNCTION Twice(BYVAL x AS LONG) AS LONG
    FUNCTION = x * 2
END FUNCTION

FUNCTION Accumulate(BYVAL x AS LONG) AS LONG
    Accumulate = x
    Accumulate = Accumulate + 1
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM p AS LONG, q AS LONG
    p = 10
    Bump p, 5
    PRINT "Bump: "; p
    Bump(p, 1)
    PRINT "Bump again: "; p
    TryChange p
    PRINT "unchanged: "; p
    q = 1
    Swap2 p, q
    PRINT "Swap2: "; p; " "; q
    PRINT "AddUp: "; AddUp(1); " "; AddUp(1, 2); " "; AddUp(1, 2, 3)
    PRINT "Sign$: "; Sign$(-4); " "; Sign$(0); " "; Sign$(4)
    Say "ab", 3
    Say "never", 0
    PRINT "Twice: "; Twice(Twice(5))
    PRINT "Accumulate: "; Accumulate(41)
    PRINT "calls: "; gCalls
END FUNCTION
