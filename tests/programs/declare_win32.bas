' Win32 functions DECLAREd with LIB and ALIAS are called directly.
DECLARE FUNCTION GetTickCount LIB "kernel32.dll" ALIAS "GetTickCount" () AS DWORD
DECLARE FUNCTION StringLength LIB "kernel32.dll" ALIAS "lstrlenA" (BYVAL text AS STRING) AS LONG
DECLARE FUNCTION GetCurrentProcessId LIB "KERNEL32.DLL" ALIAS "GetCurrentProcessId" () AS DWORD
DECLARE SUB SetLastError LIB "kernel32.dll" ALIAS "SetLastError" (BYVAL code AS DWORD)
DECLARE FUNCTION GetLastError LIB "kernel32.dll" ALIAS "GetLastError" () AS DWORD

FUNCTION ZRMAIN() AS LONG
    DIM first AS LONG, later AS LONG, lastError AS LONG, s AS STRING
    first = GetTickCount()
    later = GetTickCount()
    IF later - first >= 0 THEN PRINT "the tick count does not run backwards"
    s = "twelve chars"
    PRINT "lstrlenA: "; StringLength(s); " "; StringLength("abc"); " "; StringLength("")
    IF GetCurrentProcessId() <> 0 THEN PRINT "a process id"
    ' Read at once: printing calls Win32 functions too.
    SetLastError 1234
    lastError = GetLastError()
    PRINT "last error: "; lastError
END FUNCTION
