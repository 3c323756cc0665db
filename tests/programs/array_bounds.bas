' An index outside the array's bounds stops the program with error 9 as its exit code.
FUNCTION ZRMAIN() AS LONG
    DIM a(1 TO 3) AS LONG
    DIM i AS LONG
    a(1) = 1
    a(3) = 3
    PRINT "in bounds: "; a(1) + a(3)
    i = 4
    a(i) = 4
    PRINT "not reached"
END FUNCTION
