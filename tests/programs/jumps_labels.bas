' GOTO, GOSUB with RETURN, ON ... GOTO and ON ... GOSUB, labels and early exits.
FUNCTION Pick(BYVAL which AS LONG) AS LONG
    ON which GOTO one, two, three
    Pick = 0
    EXIT FUNCTION
one:
    Pick = 10
    EXIT FUNCTION
two:
    Pick = 20
    EXIT FUNCTION
three:
    Pick = 30
END FUNCTION

SUB Report(BYVAL value AS LONG)
    IF value < 0 THEN EXIT SUB
    GOSUB ShowIt
    EXIT SUB
ShowIt:
    PRINT "value: "; value
    RETURN
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM counter AS LONG
    counter = 0
again:
    counter = counter + 1
    IF counter < 3 THEN GOTO again
    ON counter - 2 GOSUB first, second
    PRINT Pick(2)
    Report 7
    Report -1
    GOTO finish
first:
    PRINT "first"
    RETURN
second:
    PRINT "second"
    RETURN
finish:
    FUNCTION = counter
END FUNCTION
