' INPUT # and LINE INPUT # store into globals, array elements and TYPE members as well as locals.
TYPE Entry
    id AS LONG
    label AS STRING
END TYPE

GLOBAL total AS LONG
GLOBAL title AS STRING

FUNCTION ZRMAIN() AS LONG
    DIM values(3) AS LONG
    DIM e AS Entry
    DIM i AS LONG

    OPEN "targets.txt" FOR OUTPUT AS #1
    PRINT #1, "The title"
    WRITE #1, 5, 10, 15, 99
    WRITE #1, 7, "seven"
    CLOSE #1

    OPEN "targets.txt" FOR INPUT AS #1
    LINE INPUT #1, title
    INPUT #1, values(1), values(2), values(3), total
    INPUT #1, e.id, e.label
    CLOSE #1

    PRINT title
    FOR i = 1 TO 3
        PRINT values(i); " ";
    NEXT
    PRINT
    PRINT total; " "; e.id; " "; e.label
    FUNCTION = 0
END FUNCTION
