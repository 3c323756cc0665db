' Keys typed into a graphic window (posted here as WM_CHAR messages), and what happens once the
' window is gone: waiting for a key gives "" at once and drawing does nothing.
FUNCTION ZRMAIN() AS LONG
    DIM hWin AS DWORD, hDlg AS DWORD, hCtl AS DWORD, hDc AS DWORD, c AS LONG
    DIM k AS STRING, typed AS STRING

    GRAPHIC WINDOW "Keys", 0, 0, 200, 100 TO hWin
    DIALOG POST hWin, &H102, 65, 0
    GRAPHIC WAITKEY$ TO k
    PRINT "waited for: "; k
    GRAPHIC INKEY$ TO k
    PRINT "nothing waiting: ["; k; "]"
    DIALOG POST hWin, &H102, 66, 0
    DIALOG DOEVENTS
    GRAPHIC INKEY$ TO k
    PRINT "DOEVENTS handed the key to the window: ["; k; "]"

    ' Enter before anything is typed is ignored; backspace takes the last character back.
    DIALOG POST hWin, &H102, 13, 0
    DIALOG POST hWin, &H102, ASC("h"), 0
    DIALOG POST hWin, &H102, ASC("x"), 0
    DIALOG POST hWin, &H102, 8, 0
    DIALOG POST hWin, &H102, ASC("i"), 0
    DIALOG POST hWin, &H102, 13, 0
    GRAPHIC INPUT "Name? ", typed
    PRINT "typed: "; typed

    ' Drawing on a dialog through its own DC, until the dialog is gone.
    DIALOG NEW 0, "Target", 0, 0, 200, 100 TO hDlg
    DIALOG SHOW hDlg
    GRAPHIC ATTACH hDlg TO hDc
    PRINT "attached to the dialog: "; hDc <> 0
    GRAPHIC BOX 5, 5, 20, 20, &H0000FF, &H0000FF
    ' A control is a window of another kind: it can be drawn on, but it has no dialog colours.
    CONTROL ADD TEXTBOX, hDlg, 5, "text", 30, 30, 100, 24 TO hCtl
    GRAPHIC ATTACH hCtl TO hDc
    GRAPHIC BOX 1, 1, 10, 10, &H0000FF, &H0000FF
    DIALOG SET COLOR hCtl, 0, 0
    PRINT "drawn on a control: "; hDc <> 0
    DIALOG END hDlg
    GRAPHIC GET DC TO hDc
    PRINT "DC once the dialog is gone: "; hDc
    GRAPHIC BOX 5, 5, 20, 20
    GRAPHIC GET PIXEL 10, 10 TO c
    PRINT "pixel without a DC: "; c

    DIALOG END hWin
    GRAPHIC WAITKEY$ TO k
    PRINT "no window to wait in: ["; k; "]"
    FUNCTION = 0
END FUNCTION
