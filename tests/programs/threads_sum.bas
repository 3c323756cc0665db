' Eight threads each sum their own range into their own element; the main thread waits for
' all of them. A ninth thread sleeps far longer than the program runs: the program still ends.
GLOBAL sums() AS LONG

FUNCTION SumRange(BYVAL part AS LONG) AS LONG
    LOCAL i AS LONG, total AS LONG
    FOR i = part * 1000 + 1 TO part * 1000 + 1000
        total = total + i
    NEXT
    sums(part) = total
    FUNCTION = part + 100
END FUNCTION

FUNCTION Sleeper(BYVAL ms AS LONG) AS LONG
    SLEEP ms
    FUNCTION = 1
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM handles(7) AS LONG
    DIM i AS LONG, total AS LONG, h AS LONG, status AS LONG, sleeper AS LONG
    REDIM sums(7)
    FOR i = 0 TO 7
        THREAD CREATE SumRange(i) TO h
        handles(i) = h
    NEXT
    FOR i = 0 TO 7
        THREAD WAIT handles(i)
        THREAD STATUS handles(i) TO status
        IF status <> i + 100 THEN PRINT "thread"; i; "ended with"; status
        THREAD CLOSE handles(i)
    NEXT
    FOR i = 0 TO 7
        total = total + sums(i)
    NEXT
    PRINT "total"; total
    THREAD CREATE Sleeper(600000) TO sleeper
    THREAD WAIT sleeper, 50 TO status
    PRINT "still sleeping:"; status
    THREAD STATUS sleeper TO status
    PRINT "status:"; status
    THREAD SUSPEND sleeper TO status
    PRINT "suspended:"; status
    THREAD RESUME sleeper TO status
    PRINT "resumed:"; status
    THREAD CLOSE 0 TO status
    PRINT "no thread:"; status
    FUNCTION = 0
END FUNCTION
