' DATA / READ / RESTORE, ON ... GOTO / GOSUB, ON ERROR and ERROR.
FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG, v AS LONG, total AS LONG, word$

    ON ERROR GOTO failed
    FOR i = 1 TO 3
        READ v
        total = total + v
    NEXT i
    READ word$
    PRINT word$; total
    RESTORE numbers
    READ v
    ON v GOSUB one, two, three
    ON v GOTO done
    ERROR 5

one:
    PRINT "one"
    RETURN
two:
    PRINT "two"
    RETURN
three:
    PRINT "three"
    RETURN

failed:
    PRINT "error"; ERR
    ON ERROR GOTO 0
done:
    FUNCTION = total

numbers:
    DATA 1, 2, 3
    DATA "sum", &H10, ready
END FUNCTION
