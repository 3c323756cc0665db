' GLOBALMEM and POKE: a movable block, locked to an address, written and read back.
FUNCTION ZRMAIN() AS LONG
    LOCAL h AS LONG, p AS LONG, freed AS LONG, x AS LONG
    GLOBALMEM ALLOC 64 TO h
    PRINT "allocated:"; h <> 0
    GLOBALMEM LOCK h TO p
    PRINT "zeroed:"; PEEK(p + 60)
    POKE p + 60, 12345
    PRINT "read back:"; PEEK(p + 60)
    GLOBALMEM UNLOCK h
    GLOBALMEM FREE h TO freed
    PRINT "freed:"; freed
    POKE VARPTR(x), -7
    PRINT "x ="; x
    FUNCTION = 0
END FUNCTION
