' A file number outside 1 to 255 is an error, never a write into another file.
FUNCTION ZRMAIN() AS LONG
    DIM n AS LONG
    OPEN "one.txt" FOR OUTPUT AS #1
    n = 256
    PRINT "writing"
    PRINT #n, "lost"
    PRINT "not reached"
    FUNCTION = 0
END FUNCTION
