' Procedures: parameters passed BYVAL and BYREF, OPTIONAL parameters with defaults,
' array parameters, return types from suffixes, header items in any order, CALLBACK,
' PROPERTY and EXPORT.
GLOBAL gCalls AS LONG

FUNCTION Twice(BYVAL x AS LONG) AS LONG
    gCalls = gCalls + 1
    Twice = x * 2
END FUNCTION

SUB Swap2(BYREF a AS LONG, BYREF b AS LONG)
    LOCAL t AS LONG
    t = a
    a = b
    b = t
END SUB

FUNCTION Greeting$(BYVAL who AS STRING, OPTIONAL punct AS STRING)
    Greeting$ = "Hello, " & who & punct
END FUNCTION

FUNCTION Scale(BYVAL v AS LONG, factor = 3) AS LONG
    FUNCTION = v * factor
END FUNCTION

FUNCTION Total(values() AS LONG, BYVAL count AS LONG) AS LONG
    LOCAL i AS LONG, s AS LONG
    FOR i = 0 TO count - 1
        s = s + values(i)
    NEXT i
    Total = s
END FUNCTION

FUNCTION Average%(a%, b%)
    Average% = (a% + b%) \ 2
END FUNCTION

FUNCTION Fast CDECL (BYVAL n AS LONG) AS LONG
    Fast = n + 1
END FUNCTION

FUNCTION Fast2 (BYVAL n AS LONG) STDCALL AS LONG
    Fast2 = n + 2
END FUNCTION

CALLBACK FUNCTION OnTimer() AS LONG
    gCalls = gCalls + 100
    FUNCTION = 1
END FUNCTION

EXPORT FUNCTION Exported(BYVAL n AS LONG) AS LONG
    Exported = n * n
END FUNCTION

PROPERTY GET Size() AS LONG
    FUNCTION = gCalls
END PROPERTY

PROPERTY SET Size(BYVAL v AS LONG)
    gCalls = v
END PROPERTY

SUB NoArgs
    PRINT "no arguments"
END SUB

SUB Empty()
END SUB

FUNCTION Factorial(BYVAL n AS LONG) AS LONG
    IF n <= 1 THEN
        Factorial = 1
    ELSE
        Factorial = n * Factorial(n - 1)
    END IF
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM p AS LONG, q AS LONG
    DIM arr(0 TO 4) AS LONG
    p = 1
    q = 2
    Swap2 p, q
    PRINT p; q
    PRINT Twice(21)
    PRINT Greeting$("world", "!")
    PRINT Scale(5)
    arr(0) = 1
    arr(1) = 2
    PRINT Total(arr(), 2)
    PRINT Average%(3, 5)
    PRINT Fast(1); Fast2(1)
    PRINT Factorial(5)
    NoArgs
    Empty
    PRINT Exported(4)
    FUNCTION = 0
END FUNCTION
