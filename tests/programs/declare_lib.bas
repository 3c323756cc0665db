' Functions of system DLLs declared with LIB, none of them named by an ALIAS: stdcall by default,
' CDECL where written, whether or not the compiler knows them.
DECLARE FUNCTION MulDiv LIB "kernel32.dll" (BYVAL a AS LONG, BYVAL b AS LONG, BYVAL c AS LONG) AS LONG
DECLARE FUNCTION lstrlenA LIB "KERNEL32.DLL" (BYVAL s AS STRING) AS LONG
DECLARE FUNCTION GetTickCount LIB "kernel32" () AS LONG
DECLARE FUNCTION wsprintfA LIB "user32.dll" CDECL (BYVAL buffer AS STRING, BYVAL format AS STRING, BYVAL n AS LONG) AS LONG

FUNCTION ZRMAIN() AS LONG
    LOCAL i AS LONG
    LOCAL total AS LONG
    LOCAL buffer AS STRING
    PRINT MulDiv(1000, 3, 4)
    PRINT lstrlenA("seven!!")
    PRINT GetTickCount() <> 0
    buffer = SPACE$(32)
    ' The caller removes a CDECL call's arguments: a thousand calls leave the stack as it was.
    FOR i = 1 TO 1000
        total = total + wsprintfA(buffer, "[%d]", i)
    NEXT
    PRINT total
    PRINT LEFT$(buffer, 6)
END FUNCTION
