' Compound assignment combines with the old value: on locals, globals, elements, members and strings.
GLOBAL gCount AS LONG

TYPE Counter
    hits AS LONG
END TYPE

FUNCTION ZRMAIN() AS LONG
    DIM n AS LONG, s AS STRING, c AS Counter
    DIM a(1 TO 2) AS LONG
    n = 10
    n += 5
    PRINT "+= "; n
    n *= 4
    PRINT "*= "; n
    n -= 15
    PRINT "-= "; n
    n /= 5
    PRINT "/= "; n
    n \= 2
    PRINT "\= "; n
    n = 29
    n MOD= 8
    PRINT "MOD= "; n
    n = 12
    n AND= 10
    PRINT "AND= "; n
    n OR= 5
    PRINT "OR= "; n
    n XOR= 15
    PRINT "XOR= "; n
    gCount += 7
    gCount *= gCount
    PRINT "global: "; gCount
    a(2) = 1
    a(2) += 41
    PRINT "element: "; a(2)
    c.hits += 3
    c.hits += 3
    PRINT "member: "; c.hits
    s = "ab"
    s += "cd"
    PRINT "string: "; s
END FUNCTION
