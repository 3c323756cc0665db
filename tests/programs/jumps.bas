' GOTO, GOSUB and RETURN, ON ... GOTO and ON ... GOSUB.
FUNCTION Pick(BYVAL which AS LONG) AS STRING
    ON which GOTO one, two, three
    Pick = "out of range"
    EXIT FUNCTION
one:
    Pick = "one"
    EXIT FUNCTION
two:
    Pick = "two"
    EXIT FUNCTION
three:
    Pick = "three"
END FUNCTION

SUB Visit(BYVAL which AS LONG)
    ON which GOSUB first, second
    PRINT "back from ON GOSUB with "; which
    EXIT SUB
first:
    PRINT "in first"
    RETURN
second:
    PRINT "in second"
    RETURN
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM counter AS LONG, depth AS LONG
    counter = 0
again:
    counter = counter + 1
    IF counter < 4 THEN GOTO again
    PRINT "counted to "; counter
    GOTO skip
    PRINT "never printed"
skip:
    PRINT Pick(1); " "; Pick(2); " "; Pick(3); " "; Pick(0); " "; Pick(4)
    Visit 1
    Visit 2
    Visit 3
    depth = 0
    GOSUB outer
    PRINT "depth after the subroutines: "; depth
    GOSUB twice
    GOSUB twice
    PRINT "counter: "; counter
    EXIT FUNCTION

outer:
    depth = depth + 1
    PRINT "outer enters"
    GOSUB inner
    PRINT "outer leaves"
    RETURN
inner:
    depth = depth + 10
    PRINT "inner"
    RETURN
twice:
    counter = counter * 2
    RETURN
END FUNCTION
