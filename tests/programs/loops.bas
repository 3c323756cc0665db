' Every loop form, with EXIT and ITERATE.
FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG, j AS LONG, n AS LONG, total AS LONG, limit AS LONG, stepBy AS LONG

    PRINT "up:";
    FOR i = 1 TO 5
        PRINT " "; i;
    NEXT i
    PRINT
    PRINT "down:";
    FOR i = 5 TO 1 STEP -1
        PRINT " "; i;
    NEXT
    PRINT
    PRINT "by two:";
    FOR i = 0 TO 9 STEP 2
        PRINT " "; i;
    NEXT i
    PRINT
    PRINT "counter after the loop: "; i
    PRINT "empty loop:";
    FOR i = 3 TO 1
        PRINT " never";
    NEXT i
    PRINT " done"

    ' The end and the step are evaluated once; the step's sign is known only at run time.
    limit = 3
    stepBy = -1
    PRINT "run-time step:";
    FOR i = limit TO 1 STEP stepBy
        limit = 100
        PRINT " "; i;
    NEXT i
    PRINT

    PRINT "skip odd, stop past 6:";
    FOR i = 1 TO 100
        IF i MOD 2 = 1 THEN ITERATE FOR
        IF i > 6 THEN EXIT FOR
        PRINT " "; i;
    NEXT i
    PRINT

    n = 0
    DO WHILE n < 3
        n = n + 1
    LOOP
    PRINT "DO WHILE top: "; n
    DO UNTIL n >= 6
        n = n + 1
    LOOP
    PRINT "DO UNTIL top: "; n
    DO
        n = n + 10
    LOOP WHILE n < 0
    PRINT "DO LOOP WHILE runs once: "; n
    DO
        n = n - 4
    LOOP UNTIL n < 0
    PRINT "DO LOOP UNTIL: "; n
    n = 0
    total = 0
    DO
        n = n + 1
        IF n = 3 THEN ITERATE DO
        IF n > 5 THEN EXIT DO
        total = total + n
    LOOP
    PRINT "endless DO with EXIT: "; n; " "; total
    n = 0
    DO
        n = n + 1
        IF n < 4 THEN ITERATE
    LOOP WHILE n < 2
    PRINT "ITERATE runs the bottom test: "; n

    n = 10
    total = 0
    WHILE n > 0
        n = n - 1
        IF n = 5 THEN ITERATE WHILE
        IF n = 2 THEN EXIT WHILE
        total = total + n
    WEND
    PRINT "WHILE: "; n; " "; total

    PRINT "nested:"
    FOR i = 1 TO 3
        FOR j = 1 TO 4
            IF j > i THEN EXIT FOR
            PRINT i * j;
            IF j < i THEN PRINT ",";
        NEXT j
        PRINT
    NEXT i

    total = 0
    FOR i = 1 TO 3
        j = 0
        DO
            j = j + 1
            IF j = 2 THEN ITERATE FOR
            total = total + 1
        LOOP
    NEXT i
    PRINT "ITERATE FOR from inside DO: "; total
END FUNCTION
