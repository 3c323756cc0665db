' A DLL written in BASIC: its entry procedure runs when a process loads it.
GLOBAL loads AS LONG
GLOBAL greeting AS STRING

FUNCTION ZRMAIN() AS LONG
    loads = loads + 1
    greeting = "Hello from BASIC"
END FUNCTION

' Windows' own convention: the callee removes its arguments.
EXPORT FUNCTION AddStd(BYVAL a AS LONG, BYVAL b AS LONG) STDCALL AS LONG
    AddStd = a + b
END FUNCTION

' The C convention: the caller removes them.
EXPORT FUNCTION MulC(BYVAL a AS LONG, BYVAL b AS LONG) CDECL AS LONG
    MulC = a * b
END FUNCTION

EXPORT SUB Twice(BYREF x AS LONG)
    x = x * 2
END SUB

' A new string the caller owns, exported under another name.
EXPORT FUNCTION MakeGreeting(BYVAL n AS LONG) ALIAS "Greet" AS STRING
    MakeGreeting = greeting & " #" & STR$(n)
END FUNCTION

EXPORT FUNCTION LoadCount() AS LONG
    LoadCount = loads
END FUNCTION

' Not exported: callers cannot reach it.
FUNCTION Hidden() AS LONG
    Hidden = 7
END FUNCTION
