' File statements with file numbers kept in variables, every OPEN mode, and
' several records written and read back.
FUNCTION ZRMAIN() AS LONG
    DIM f AS LONG, g AS LONG, i AS LONG
    DIM total AS LONG, value AS LONG
    DIM text$

    f = 3
    OPEN "numbers.txt" FOR OUTPUT AS #f
    FOR i = 1 TO 5
        PRINT #f, i
    NEXT i
    WRITE #f, "end", 0
    CLOSE #f

    OPEN "numbers.txt" FOR APPEND AS f
    PRINT #f, 6;
    PRINT #f, ""
    CLOSE f

    total = 0
    OPEN "numbers.txt" FOR INPUT AS #f
    FOR i = 1 TO 6
        INPUT #f, value
        total = total + value
    NEXT
    LINE INPUT #f, text$
    CLOSE #f
    PRINT "total"; total; "last line: "; text$

    g = f + 1
    OPEN "records.bin" FOR BINARY AS #g
    LOCK #g
    PUT #g, total
    SEEK #g, 1
    GET #g, value
    UNLOCK #g
    CLOSE #g
    IF value = total THEN PRINT "binary ok" ELSE PRINT "binary mismatch"

    OPEN "random.dat" FOR RANDOM AS #(g + 1)
    PUT g + 1, 42
    CLOSE g + 1
    CLOSE
    FUNCTION = 0
END FUNCTION
