' Draws into a graphic window and saves the picture as graphics.bmp: lines, boxes (outline and
' filled), an ellipse, a polygon, a circle, a flood fill, points, an arc, a pie and text. GET PIXEL
' reads back chosen points; the test reads the same points from the saved file.
DECLARE FUNCTION GetGuiResources LIB "user32.dll" (BYVAL process AS DWORD, BYVAL which AS DWORD) AS DWORD
DECLARE FUNCTION GetCurrentProcess LIB "kernel32.dll" () AS DWORD

SUB ShowPixel(BYVAL x AS LONG, BYVAL y AS LONG)
    LOCAL c AS LONG
    GRAPHIC GET PIXEL x, y TO c
    PRINT "pixel "; x; ","; y; " = "; HEX$(c)
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM hWin AS DWORD, hDc AS DWORD, i AS LONG, before AS DWORD, after AS DWORD
    DIM corners(0 TO 5) AS LONG
    DIM picture AS STRING

    GRAPHIC WINDOW "Shapes", 20, 20, 320, 260 TO hWin
    PRINT "window made: "; hWin <> 0
    GRAPHIC GET DC TO hDc
    PRINT "dc: "; hDc <> 0
    GRAPHIC CLEAR &HFFFFFF

    GRAPHIC LINE 10, 10, 100, 10, &H0000FF
    GRAPHIC BOX 20, 30, 80, 70, &HFF0000, &H00FF00
    GRAPHIC BOX 90, 30, 130, 70, &H000000
    GRAPHIC ELLIPSE 140, 20, 220, 80, &H800080, &HFFFF00
    corners(0) = 230: corners(1) = 80
    corners(2) = 290: corners(3) = 80
    corners(4) = 260: corners(5) = 20
    GRAPHIC POLYGON corners(), &H008000, &H00FFFF
    GRAPHIC CIRCLE 40, 130, 25, &H0000FF, &HC0C0C0
    GRAPHIC BOX 80, 100, 140, 160, &H000000
    GRAPHIC PAINT 110, 130, &HFF00FF, &H000000
    GRAPHIC ARC 150, 100, 210, 160, &H0000FF
    GRAPHIC PIE 220, 100, 280, 160, &H000000, &H00A5FF
    GRAPHIC WIDTH 3
    GRAPHIC LINE 10, 190, 100, 190, &H808000
    GRAPHIC WIDTH 1
    GRAPHIC PSET 5, 200, &H123456
    GRAPHIC SET PIXEL 6, 200, &H654321
    GRAPHIC COLOR &H000000, &HFFFFFF
    GRAPHIC FONT "Arial", 16
    GRAPHIC SET POS 150, 180
    GRAPHIC PRINT "Hello, ", 42

    ShowPixel 55, 10
    ShowPixel 20, 50
    ShowPixel 50, 50
    ShowPixel 110, 50
    ShowPixel 180, 50
    ShowPixel 260, 60
    ShowPixel 40, 130
    ShowPixel 110, 130
    ShowPixel 150, 130
    ShowPixel 250, 140
    ShowPixel 50, 190
    ShowPixel 5, 200
    ShowPixel 6, 200

    ' The picture as pixels, taken away and put back.
    GRAPHIC GET BITS TO picture
    GRAPHIC CLEAR &H000000
    ShowPixel 50, 50
    GRAPHIC SET BITS picture
    ShowPixel 50, 50

    GRAPHIC SAVE "graphics.bmp"
    PRINT "saved"

    ' A file that cannot be made is an error the program can catch.
    TRY
        GRAPHIC SAVE "no such folder\graphics.bmp"
        PRINT "saved where it cannot"
    CATCH
        PRINT "save failed with error"; ERR
    END TRY

    ' Drawing makes no GDI objects that outlive it.
    before = GetGuiResources(GetCurrentProcess(), 0)
    FOR i = 1 TO 2500
        GRAPHIC BOX 0, 220, 10, 225, &H0000FF, &H00FF00
        GRAPHIC ELLIPSE 12, 220, 20, 225, -1, &HFF0000
        GRAPHIC LINE 22, 220, 30, 225, &H000000
        GRAPHIC PSET 32, 222, &H0000FF
    NEXT
    after = GetGuiResources(GetCurrentProcess(), 0)
    PRINT "GDI objects at start:"; before; ", at end:"; after

    GRAPHIC DETACH
    GRAPHIC GET DC TO hDc
    PRINT "detached: "; hDc = 0
    FUNCTION = 0
END FUNCTION
