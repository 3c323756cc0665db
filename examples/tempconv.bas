' A dialog that converts temperatures: type degrees Celsius, press Convert (or Enter), read
' degrees Fahrenheit. Close the window to end the program.
'
' Run by the test harness (which takes screenshots), the dialog types 100 itself, converts it,
' waits for the screenshot and closes.
GLOBAL demo AS LONG

' Degrees Fahrenheit, rounded to the nearest whole degree.
FUNCTION Fahrenheit(BYVAL celsius AS LONG) AS LONG
    DIM tenths AS LONG
    tenths = celsius * 18 + 320
    IF tenths >= 0 THEN
        FUNCTION = (tenths + 5) \ 10
    ELSE
        FUNCTION = -((-tenths + 5) \ 10)
    END IF
END FUNCTION

SUB Convert(BYVAL hDlg AS DWORD)
    DIM typed AS STRING
    CONTROL GET TEXT hDlg, 101 TO typed
    CONTROL SET TEXT hDlg, 103, "= " + STR$(Fahrenheit(VAL(typed))) + " degrees Fahrenheit"
    PRINT typed; " degrees Celsius is "; Fahrenheit(VAL(typed)); " degrees Fahrenheit"
END SUB

SUB RunDemo(BYVAL hDlg AS DWORD)
    DIM tries AS LONG
    CONTROL SET TEXT hDlg, 101, "100"
    Convert hDlg
    FOR tries = 1 TO 5
        DIALOG DOEVENTS
        SLEEP 50
    NEXT
    OPEN "screenshot.ready" FOR OUTPUT AS #1
    CLOSE #1
    tries = 0
    DO WHILE DIR$("screenshot.taken") = "" AND tries < 100
        DIALOG DOEVENTS
        SLEEP 100
        INCR tries
    LOOP
    DIALOG END hDlg, 0
END SUB

CALLBACK FUNCTION ConverterProc(BYVAL hDlg AS DWORD, BYVAL wMsg AS DWORD, BYVAL wParam AS DWORD, BYVAL lParam AS DWORD) AS LONG
    SELECT CASE wMsg
    CASE &H110                             ' WM_INITDIALOG
        IF demo THEN DIALOG POST hDlg, &H401, 0, 0
    CASE &H401                             ' the demo, once the dialog is on the screen
        RunDemo hDlg
        FUNCTION = 1
    CASE &H111                             ' WM_COMMAND
        ' The Convert button, or Enter (which presses the default button, id 1).
        IF LOWRD(wParam) = 102 OR LOWRD(wParam) = 1 THEN
            Convert hDlg
            FUNCTION = 1
        END IF
    END SELECT
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM hDlg AS DWORD
    demo = ENVIRON$("ZIVA32_SCREENSHOT") <> ""
    DIALOG NEW 0, "Temperature", 200, 200, 280, 130 TO hDlg
    CONTROL ADD LABEL, hDlg, 100, "Celsius:", 12, 16, 60, 20
    CONTROL ADD TEXTBOX, hDlg, 101, "20", 80, 12, 80, 24
    CONTROL ADD BUTTON, hDlg, 102, "Convert", 170, 11, 90, 26
    CONTROL ADD LABEL, hDlg, 103, "", 80, 50, 180, 20
    CONTROL ADD BUTTON, hDlg, 1, "", 0, 0, 0, 0, &H1   ' hidden default button: Enter converts
    DIALOG SET COLOR hDlg, &H000000, &HF8F0E8
    Convert hDlg
    DIALOG SHOW MODAL hDlg, CALL ConverterProc
    FUNCTION = 0
END FUNCTION
