' Console statements: PRINT zones and trailing separators, INPUT with and without
' a prompt, COLOR, LOCATE, WIDTH, SLEEP and MSGBOX, also inside single-line IFs.
FUNCTION ZRMAIN() AS LONG
    DIM answer AS STRING
    DIM n AS LONG, row AS LONG

    WIDTH 80
    COLOR 15, 1
    LOCATE 2, 10
    PRINT "Zone 1", "Zone 2", "Zone 3"
    PRINT "no line end";
    PRINT " - joined"
    PRINT "item", 
    PRINT
    INPUT "How many"; n
    INPUT ; answer
    FOR row = 1 TO n
        LOCATE row + 2, 1
        IF row MOD 2 = 0 THEN COLOR 14 ELSE COLOR 7, 0
        PRINT "row "; row; ": "; row * row
    NEXT row
    COLOR
    IF n > 10 THEN MSGBOX "that was a lot" ELSE PRINT "done": SLEEP 250
    FUNCTION = 0
END FUNCTION
