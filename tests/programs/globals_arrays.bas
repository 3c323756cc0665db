' Module-level variables, arrays with bounds, REDIM with PRESERVE, compound assignment.
GLOBAL gTotal AS LONG
GLOBAL gName AS STRING, gCount AS LONG
GLOBAL gLimit AS LONG = 100
DIM gTable(1 TO 10) AS LONG
STATIC gHits AS LONG
SHARED gShared AS LONG
LOCAL gLocal AS LONG
DIM gFlags() AS BYTE
GLOBAL gText$

SUB Fill(BYVAL n AS LONG)
    LOCAL i AS LONG
    FOR i = 1 TO n
        gTable(i) = i * i
    NEXT i
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM values() AS LONG
    DIM i AS LONG
    REDIM values(0 TO 4) AS LONG
    FOR i = 0 TO 4
        values(i) = i + 1
    NEXT i
    REDIM PRESERVE values(0 TO 9)
    values(9) = 10
    gTotal = 0
    FOR i = 0 TO 9
        gTotal += values(i)
    NEXT i
    Fill 10
    gTotal *= 2
    gTotal -= gTable(10)
    gTotal \= 2
    gTotal MOD= 7
    gTotal AND= 255
    gTotal OR= 1
    gTotal XOR= 3
    gText$ = "done"
    PRINT gTotal; gTable(3); LBOUND(values); UBOUND(values)
    PRINT gText$
    FUNCTION = 0
END FUNCTION
