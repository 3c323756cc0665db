' Names looked up many ways: labels jumped to before and after they appear and in another
' case, globals and STATIC variables of the same name in several procedures, a local that
' hides a global, a FOR counter reused after a loop.
GLOBAL total AS LONG
GLOBAL Count AS LONG

SUB Bump()
    STATIC count AS LONG
    count = count + 1
    total = total + count
END SUB

SUB BumpTwice()
    STATIC COUNT AS LONG
    COUNT = COUNT + 10
    total = total + COUNT
END SUB

FUNCTION Hidden() AS LONG
    LOCAL total AS LONG
    total = 5
    FUNCTION = total
END FUNCTION

FUNCTION Walk(BYVAL n AS LONG) AS LONG
    LOCAL steps AS LONG
    GOTO Middle
Start:
    steps = steps + 1
    IF steps >= n THEN GOTO FINISH
    GOTO middle
Middle:
    steps = steps + 100
    IF steps < 1000 THEN GOTO start
Finish:
    GOSUB tally
    FUNCTION = steps
    EXIT FUNCTION
Tally:
    steps = steps * 2
    RETURN
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL i AS LONG
    Bump
    Bump
    BumpTwice
    BumpTwice
    PRINT "total"; total
    PRINT "hidden"; Hidden(); total
    Count = 7
    PRINT "count"; Count
    PRINT "walk"; Walk(3); Walk(2000)
    FOR i = 1 TO 3
        total = total + i
    NEXT
    PRINT "after"; i; total
    FOR i = 3 TO 1 STEP -1
    NEXT
    PRINT "down"; i
END FUNCTION
