' Structured control flow: IF in both forms with ELSEIF chains, SELECT CASE,
' FOR with STEP, EXIT and ITERATE, DO in every form, WHILE, and nesting.
#COMPILE EXE
#DIM ALL

FUNCTION Classify(BYVAL n AS LONG) AS STRING
    IF n < 0 THEN
        FUNCTION = "negative"
    ELSEIF n = 0 THEN
        FUNCTION = "zero"
    ELSEIF n < 10 THEN
        FUNCTION = "small"
    ELSE
        FUNCTION = "large"
    END IF
END FUNCTION

FUNCTION DayName(BYVAL d AS LONG) AS STRING
    SELECT CASE d
        CASE 1
            DayName = "Monday"
        CASE 2, 3
            DayName = "midweek"
        CASE 6, 7
            DayName = "weekend"
        CASE ELSE
            DayName = "other"
    END SELECT
END FUNCTION

FUNCTION SumTo(BYVAL limit AS LONG) AS LONG
    LOCAL total AS LONG
    LOCAL i AS LONG
    total = 0
    FOR i = 1 TO limit
        IF i MOD 2 = 0 THEN ITERATE FOR
        total = total + i
        IF total > 1000 THEN EXIT FOR
    NEXT i
    FUNCTION = total
END FUNCTION

SUB Countdown(BYVAL start AS LONG)
    DIM k AS LONG
    FOR k = start TO 1 STEP -1
        PRINT k;
    NEXT
    PRINT
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG, j AS LONG, n AS LONG
    PRINT Classify(-5)
    PRINT Classify(0)
    PRINT Classify(7)
    PRINT Classify(99)
    PRINT DayName(3)
    PRINT SumTo(10)
    Countdown 5

    ' Nested loops with a single-line IF inside.
    FOR i = 1 TO 3
        FOR j = 1 TO 3
            IF i = j THEN PRINT "*"; ELSE PRINT ".";
        NEXT j
        PRINT
    NEXT i

    ' Pre-test WHILE, pre-test UNTIL, post-test WHILE, post-test UNTIL, endless with EXIT.
    n = 0
    DO WHILE n < 3
        n = n + 1
    LOOP
    DO UNTIL n = 0
        n = n - 1
    LOOP
    DO
        n += 2
    LOOP WHILE n < 10
    DO
        n -= 3
    LOOP UNTIL n <= 0
    DO
        n = n + 1
        IF n > 4 THEN EXIT DO
    LOOP
    WHILE n > 0
        n = n - 1
        IF n = 2 THEN ITERATE WHILE
    WEND
    PRINT n
    FUNCTION = 0
END FUNCTION
