#COMPILE EXE
#DIM ALL
#OPTION VERSION5
REM Directive lines are recorded without effect by the compiler.
' WINMAIN is accepted as the entry procedure.
FUNCTION WINMAIN(BYVAL hInst AS DWORD, BYVAL hPrev AS DWORD, BYVAL cmdLine AS ASCIIZ PTR, BYVAL show AS LONG) AS LONG
    PRINT "from WinMain"
    FUNCTION = 0
END FUNCTION
