' Recursive functions: factorial, Fibonacci, Ackermann and a recursive string builder.
FUNCTION Factorial(BYVAL n AS LONG) AS LONG
    IF n <= 1 THEN
        Factorial = 1
    ELSE
        Factorial = n * Factorial(n - 1)
    END IF
END FUNCTION

FUNCTION Fib(BYVAL n AS LONG) AS LONG
    IF n < 2 THEN
        Fib = n
    ELSE
        Fib = Fib(n - 1) + Fib(n - 2)
    END IF
END FUNCTION

FUNCTION Ackermann(BYVAL m AS LONG, BYVAL n AS LONG) AS LONG
    IF m = 0 THEN
        FUNCTION = n + 1
    ELSEIF n = 0 THEN
        FUNCTION = Ackermann(m - 1, 1)
    ELSE
        FUNCTION = Ackermann(m - 1, Ackermann(m, n - 1))
    END IF
END FUNCTION

FUNCTION Binary$(BYVAL n AS LONG)
    IF n < 2 THEN
        Binary$ = STR$(n)
    ELSE
        Binary$ = Binary$(n \ 2) + STR$(n MOD 2)
    END IF
END FUNCTION

SUB CountDown(BYVAL n AS LONG)
    IF n = 0 THEN
        PRINT "liftoff"
        EXIT SUB
    END IF
    PRINT n; " ";
    CountDown n - 1
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM i AS LONG
    FOR i = 0 TO 12
        PRINT "Factorial("; i; ") = "; Factorial(i)
    NEXT i
    PRINT "Fibonacci:";
    FOR i = 0 TO 20
        PRINT " "; Fib(i);
    NEXT i
    PRINT
    PRINT "Ackermann(2, 3) = "; Ackermann(2, 3)
    PRINT "Binary$(37) = "; Binary$(37)
    CountDown 5
END FUNCTION
