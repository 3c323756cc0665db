' COLOR, LOCATE and WIDTH leave redirected output alone; POS and CSRLIN follow what was printed.
FUNCTION ZRMAIN() AS LONG
    DIM c AS LONG, r AS LONG
    COLOR 14, 1
    COLOR 7
    LOCATE 1, 1
    WIDTH 80
    PRINT "first"
    PRINT "abc";
    c = POS
    r = CSRLIN
    PRINT
    PRINT "column"; c; " row"; r
    WRITE "text", 12, -3
    WRITE
    FUNCTION = 0
END FUNCTION
