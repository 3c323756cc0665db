' Integer arithmetic: the operators, negative numbers, precedence and the edge values.
FUNCTION ZRMAIN() AS LONG
    DIM a AS LONG, b AS LONG, zero AS LONG, big AS LONG, least AS LONG, minus1 AS LONG
    a = 17
    b = 5
    zero = 0
    minus1 = -1
    PRINT "17 + 5 = "; a + b
    PRINT "17 - 5 = "; a - b
    PRINT "17 * 5 = "; a * b
    PRINT "85 / 5 = "; (a * b) / b
    PRINT "17 \ 5 = "; a \ b
    PRINT "17 MOD 5 = "; a MOD b
    PRINT "-17 \ 5 = "; -a \ b
    PRINT "-17 MOD 5 = "; -a MOD b
    PRINT "17 MOD -5 = "; a MOD -b
    PRINT "2 ^ 10 = "; 2 ^ 10
    PRINT "2 ^ 3 ^ 2 = "; 2 ^ 3 ^ 2
    PRINT "-3 ^ 2 = "; -3 ^ 2
    PRINT "(-2) ^ 3 = "; (-2) ^ 3
    PRINT "5 ^ 0 = "; 5 ^ 0
    PRINT "1 + 2 * 3 = "; 1 + 2 * 3
    PRINT "(1 + 2) * 3 = "; (1 + 2) * 3
    PRINT "10 - 4 - 3 = "; 10 - 4 - 3
    PRINT "-(a - 20) = "; -(a - 20)
    PRINT "17 \ 0 = "; a \ zero
    PRINT "17 MOD 0 = "; a MOD zero
    big = 2147483647
    PRINT "max + 1 = "; big + 1
    least = -2147483647 - 1
    PRINT "min = "; least
    PRINT "min - 1 = "; least - 1
    PRINT "min \ -1 = "; least \ minus1
    PRINT "min MOD -1 = "; least MOD minus1
    big = 65536
    PRINT "65536 * 65536 = "; big * big
    PRINT "2 ^ 31 = "; 2 ^ 31
END FUNCTION
