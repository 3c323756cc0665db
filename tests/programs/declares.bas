' External procedures declared with LIB and ALIAS, calling conventions and IMPORT.
DECLARE FUNCTION MessageBox LIB "user32.dll" ALIAS "MessageBoxA" (BYVAL hWnd AS DWORD, lpText AS ASCIIZ, lpCaption AS ASCIIZ, BYVAL uType AS DWORD) AS LONG
DECLARE FUNCTION GetTickCount LIB "kernel32.dll" ALIAS "GetTickCount" () AS DWORD
DECLARE SUB Win32Sleep LIB "kernel32.dll" ALIAS "Sleep" (BYVAL dwMilliseconds AS DWORD)
DECLARE FUNCTION GetCurrentProcessId LIB "kernel32.dll" () AS DWORD
DECLARE FUNCTION lstrlen ALIAS "lstrlenA" LIB "kernel32.dll" (BYVAL p AS ASCIIZ PTR) AS LONG
DECLARE FUNCTION Beep LIB "kernel32.dll" ALIAS "Beep" (BYVAL freq AS DWORD, BYVAL dur AS DWORD) AS LONG
DECLARE FUNCTION CStyleAdd CDECL LIB "mylib.dll" ALIAS "add" (BYVAL a AS LONG, BYVAL b AS LONG) AS LONG
IMPORT FUNCTION GetLastError LIB "kernel32.dll" () AS DWORD
DECLARE FUNCTION Helper(BYVAL x AS LONG) AS LONG

FUNCTION Helper(BYVAL x AS LONG) AS LONG
    Helper = x + 1
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL t0 AS DWORD
    t0 = GetTickCount()
    Win32Sleep 10
    IF GetTickCount() - t0 > 100000 THEN PRINT "clock jumped"
    PRINT Helper(41)
    PRINT lstrlen("four")
    FUNCTION = 0
END FUNCTION
