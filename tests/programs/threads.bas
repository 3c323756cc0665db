' Threads: create, wait and close.
GLOBAL gWork AS LONG

FUNCTION Worker(BYVAL param AS LONG) AS LONG
    gWork = gWork + param
    FUNCTION = 0
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM hThread AS DWORD
    THREAD CREATE Worker(5) TO hThread
    THREAD WAIT hThread
    THREAD CLOSE hThread
    PRINT gWork
    FUNCTION = 0
END FUNCTION
