' A dialog with a text box and two buttons, driven by its CALLBACK: the program sets and reads
' the text box, clicks OK itself through the message queue, and the CALLBACK records the click
' and ends the dialog with a result.
GLOBAL clicks AS LONG

' Under the test harness a screenshot is taken while the dialog is drawn: the dialog asks for it
' and waits (at most ten seconds) until it is taken.
SUB WaitForScreenshot()
    LOCAL tries AS LONG
    FOR tries = 1 TO 5
        DIALOG DOEVENTS
        SLEEP 50
    NEXT
    IF ENVIRON$("ZIVA32_SCREENSHOT") = "" THEN EXIT SUB
    OPEN "screenshot.ready" FOR OUTPUT AS #1
    CLOSE #1
    tries = 0
    DO WHILE DIR$("screenshot.taken") = "" AND tries < 100
        DIALOG DOEVENTS
        SLEEP 100
        INCR tries
    LOOP
END SUB

CALLBACK FUNCTION DlgProc(BYVAL hWnd AS DWORD, BYVAL wMsg AS DWORD, BYVAL wParam AS DWORD, BYVAL lParam AS DWORD) AS LONG
    LOCAL button AS DWORD
    LOCAL typed AS STRING
    SELECT CASE wMsg
    CASE &H110
        ' WM_INITDIALOG: the dialog is on the screen; continue once it has been drawn.
        PRINT "dialog shown"
        DIALOG POST hWnd, &H401, 0, 0
        FUNCTION = 1
    CASE &H401
        WaitForScreenshot
        ' What a click on OK sends: WM_COMMAND with the button's id, BN_CLICKED and its window.
        CONTROL HANDLE hWnd, 1002 TO button
        DIALOG POST hWnd, &H111, 1002, button
        FUNCTION = 1
    CASE &H111
        IF LOWRD(wParam) = 1002 AND HIWRD(wParam) = 0 AND lParam <> 0 THEN
            INCR clicks
            CONTROL GET TEXT hWnd, 1001 TO typed
            PRINT "OK clicked, the name is "; typed
            DIALOG END hWnd, 7
            FUNCTION = 1
        END IF
    END SELECT
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM hDlg AS DWORD, hText AS DWORD, result AS LONG
    DIM name AS STRING

    DIALOG NEW 0, "Greeting", 100, 100, 300, 150 TO hDlg
    PRINT "dialog made: "; hDlg <> 0
    CONTROL ADD LABEL, hDlg, 1000, "Name:", 10, 14, 50, 20
    CONTROL ADD TEXTBOX, hDlg, 1001, "", 70, 10, 200, 24 TO hText
    CONTROL ADD BUTTON, hDlg, 1002, "OK", 70, 60, 90, 28
    CONTROL ADD BUTTON, hDlg, 1003, "Cancel", 180, 60, 90, 28
    PRINT "text box made: "; hText <> 0

    CONTROL SET TEXT hDlg, 1001, "Ada Lovelace"
    CONTROL GET TEXT hDlg, 1001 TO name
    PRINT "text box holds: "; name
    CONTROL HANDLE hDlg, 1001 TO result
    PRINT "handle matches: "; result = hText

    DIALOG SET COLOR hDlg, 0, &HF0E0D0
    DIALOG SET SIZE hDlg, 300, 140
    DIALOG SHOW MODAL hDlg, CALL DlgProc TO result
    PRINT "dialog ended with "; result
    PRINT "clicks: "; clicks
    FUNCTION = 0
END FUNCTION
