' Lines ended by CR LF, by LF alone and by a lone CR are each read whole, without losing the
' byte after a lone CR; a last line without a line end, an empty file and a long line too.
FUNCTION ZRMAIN() AS LONG
    DIM s AS STRING
    DIM count AS LONG

    OPEN "ends.txt" FOR OUTPUT AS #1
    PRINT #1, "crlf"; CHR$(13); CHR$(10); "lf"; CHR$(10); "cr"; CHR$(13); "x after cr"; CHR$(10);
    PRINT #1, CHR$(13); "last without end";
    CLOSE #1

    OPEN "ends.txt" FOR INPUT AS #1
    DO UNTIL EOF(1)
        LINE INPUT #1, s
        PRINT "["; s; "]"
    LOOP
    CLOSE #1

    OPEN "empty.txt" FOR OUTPUT AS #2
    CLOSE #2
    OPEN "empty.txt" FOR INPUT AS #2
    PRINT "empty at end: "; EOF(2); " size "; LOF(2)
    CLOSE #2

    OPEN "long.txt" FOR OUTPUT AS #3
    PRINT #3, STRING$(5000, "x")
    PRINT #3, "after"
    CLOSE #3
    OPEN "long.txt" FOR INPUT AS #3
    LINE INPUT #3, s
    PRINT "long line:"; LEN(s)
    LINE INPUT #3, s
    PRINT s
    CLOSE #3
    FUNCTION = 0
END FUNCTION
