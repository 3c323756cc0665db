' Win32 functions DECLAREd with LIB but no ALIAS are imported under their own names.
DECLARE FUNCTION GetTickCount LIB "kernel32.dll" () AS DWORD
DECLARE FUNCTION lstrlenA LIB "kernel32.dll" (BYVAL text AS STRING) AS LONG
DECLARE FUNCTION GetCurrentProcess LIB "kernel32.dll" () AS DWORD

FUNCTION ZRMAIN() AS LONG
    IF GetTickCount() <> 0 THEN PRINT "a tick count"
    PRINT "lstrlenA: "; lstrlenA("four")
    ' The pseudo handle of the process itself.
    PRINT "process: "; GetCurrentProcess()
END FUNCTION
