' Console statements: PRINT with separators, INPUT with a prompt, COLOR, LOCATE,
' WIDTH, SLEEP, MSGBOX and WRITE.
FUNCTION ZRMAIN() AS LONG
    DIM nm AS STRING
    DIM age AS LONG
    COLOR 14, 1
    LOCATE 1, 1
    WIDTH 80
    PRINT "Name and age"
    PRINT "a", "b", "c"
    PRINT "x"; "y"; "z";
    PRINT
    INPUT "Your name"; nm
    INPUT "Your age"; age
    PRINT "Hello "; nm; ", next year you are "; age + 1
    WRITE nm, age
    COLOR 7
    SLEEP 10
    MSGBOX "done"
    FUNCTION = 0
END FUNCTION
