' File statements: OPEN in several modes, PRINT and WRITE into files, LINE INPUT and
' INPUT from files, GET, PUT, SEEK, LOCK, UNLOCK and CLOSE.
FUNCTION ZRMAIN() AS LONG
    DIM line1 AS STRING
    DIM a AS LONG, b AS LONG
    DIM rec AS LONG

    OPEN "out.txt" FOR OUTPUT AS #1
    PRINT #1, "first line"
    PRINT #1, 1; 2; 3
    WRITE #1, 10, 20
    CLOSE #1

    OPEN "out.txt" FOR APPEND AS #2
    PRINT #2, "appended"
    CLOSE #2

    OPEN "out.txt" FOR INPUT AS #1
    LINE INPUT #1, line1
    PRINT line1
    INPUT #1, a, b
    CLOSE #1

    OPEN "data.bin" FOR BINARY AS #3
    rec = 12345
    PUT #3, rec
    SEEK #3, 1
    GET #3, rec
    LOCK #3
    UNLOCK #3
    CLOSE #3

    OPEN "plain.txt" AS 4
    CLOSE 4
    CLOSE
    PRINT a + b
    FUNCTION = 0
END FUNCTION
