' INPUT reads numbers from standard input, one per line, into locals, globals and elements.
GLOBAL gLast AS LONG

FUNCTION ZRMAIN() AS LONG
    DIM count AS LONG, i AS LONG, total AS LONG, largest AS LONG
    DIM values(1 TO 10) AS LONG
    INPUT count
    FOR i = 1 TO count
        INPUT values(i)
        total = total + values(i)
        IF i = 1 OR values(i) > largest THEN largest = values(i)
    NEXT i
    INPUT gLast
    PRINT "count: "; count
    PRINT "total: "; total
    PRINT "largest: "; largest
    PRINT "last line: "; gLast
END FUNCTION
