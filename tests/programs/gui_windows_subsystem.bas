' Built with --windows: a GUI program without a console window. PRINT still reaches standard
' output when there is one (and does nothing when there is none); the exit code is the colour
' read back from the picture.
FUNCTION ZRMAIN() AS LONG
    DIM hWin AS DWORD, c AS LONG
    PRINT "printed by a GUI program"
    GRAPHIC WINDOW "Subsystem", 0, 0, 100, 100 TO hWin
    GRAPHIC PSET 1, 1, &H00002A
    GRAPHIC GET PIXEL 1, 1 TO c
    PRINT "pixel: "; c
    FUNCTION = c
END FUNCTION
