DECLARE FUNCTION AddStd LIB "basdll.dll" (BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
DECLARE FUNCTION MulC LIB "basdll.dll" CDECL (BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
DECLARE SUB Twice LIB "basdll.dll" (BYREF x AS LONG)
DECLARE FUNCTION Greeting LIB "basdll.dll" ALIAS "Greet" (BYVAL n AS LONG) AS STRING
DECLARE FUNCTION LoadCount LIB "BASDLL" () AS LONG
DECLARE FUNCTION Retitle LIB "noentry.dll" (BYVAL suffix AS STRING) AS STRING
DECLARE FUNCTION SumSquares LIB "noentry.dll" () AS LONG
DECLARE FUNCTION FirstData LIB "noentry.dll" () AS LONG

FUNCTION ZRMAIN() AS LONG
    LOCAL v AS LONG
    LOCAL i AS LONG
    PRINT AddStd(40, 2)
    PRINT MulC(6, 7)
    ' A CDECL call in a loop: the stack must stay balanced.
    FOR i = 1 TO 1000
        v = MulC(i, 2) + AddStd(i, 1)
    NEXT
    PRINT v
    v = 21
    Twice v
    PRINT v
    PRINT Greeting(3)
    PRINT LoadCount()
    PRINT Retitle(" second")
    PRINT Retitle(" third")
    PRINT SumSquares()
    PRINT FirstData()
END FUNCTION
