' Opening a file that does not exist for INPUT is a run-time error: without a handler the
' program ends with its number.
FUNCTION ZRMAIN() AS LONG
    PRINT "before"
    OPEN "no such file.txt" FOR INPUT AS #1
    PRINT "not reached"
    FUNCTION = 0
END FUNCTION
