' A text file written with PRINT # and WRITE #, appended to, and read back line by line and
' field by field until its end.
FUNCTION ZRMAIN() AS LONG
    DIM f AS LONG, n AS LONG, m AS LONG, count AS LONG
    DIM s AS STRING, word AS STRING

    f = FREEFILE
    OPEN "notes.txt" FOR OUTPUT AS #f
    PRINT #f, "alpha"; 1; 2
    PRINT #f, "zone", "next"
    WRITE #f, "quoted, with comma", 42, -7
    CLOSE #f

    OPEN "notes.txt" FOR APPEND AS #f
    PRINT #f, "appended";
    PRINT #f, " and more"
    CLOSE #f

    OPEN "notes.txt" FOR INPUT AS #1
    DO WHILE NOT EOF(1)
        LINE INPUT #1, s
        count = count + 1
        PRINT count; ": ["; s; "]"
    LOOP
    CLOSE #1

    OPEN "notes.txt" FOR INPUT AS #1
    LINE INPUT #1, s
    LINE INPUT #1, s
    INPUT #1, word, n, m
    PRINT "["; word; "] "; n; " "; m
    CLOSE #1
    FUNCTION = 0
END FUNCTION
