' Number texts, conversions, the maths functions and the errors of floating values.
FUNCTION ZRMAIN() AS LONG
    PRINT 1 / 3
    PRINT 0.1 + 0.2
    PRINT 2 ^ 0.5
    PRINT 1E300 * 10
    PRINT SQR(2)
    PRINT SIN(1)
    PRINT CLNG(2.5); " "; CLNG(3.5); " "; CINT(-2.5); " "; CLNG(-0.5)
    PRINT INT(-2.5); " "; FIX(-2.5); " "; INT(2.5); " "; FIX(2.7)
    PRINT 7 / 2; " "; 7 \ 2; " "; 7.5 MOD 2; " "; 2 ^ -1; " "; 2 ^ 10
    DIM n AS LONG, d AS DOUBLE, s AS SINGLE, e AS EXTENDED
    n = 7 / 2 : PRINT n
    n = 2.5 : PRINT n
    n = -3.5 : PRINT n
    d = 1 / 3 : s = 1 / 3 : e = 1 / 3@
    PRINT d; " "; s; " "; e
    PRINT 1.5E20; " "; 2E-07; " "; -0.25; " "; 100000!; " "; 1E7!; " "; 123456789012345678@
    PRINT 0.0001; " "; 0.00001; " "; 1E15; " "; 1E16; " "; -0.0
    PRINT COS(0); " "; TAN(0.5); " "; ATN(1) * 4; " "; EXP(1); " "; LOG(10)
    PRINT SQR(16); " "; ABS(-2.5); " "; SGN(-0.1)
    PRINT STR$(2.5); " "; STR$(1 / 4); " "; VAL("1.25E2"); " "; VAL("-.5"); " "; VAL("3.75xyz")
    PRINT FORMAT$(3.14159, "0.00"); " "; FORMAT$(2.5, "0"); " "; FORMAT$(1234.5678, "#,##0.00")
    PRINT ROUND(2.675, 2); " "; ROUND(0.125, 2); " "; ROUND(1234.5, 0); " "; ROUND(-1.5, 0)
    PRINT 3000000000; " "; -2147483648; " "; 2147483647 + 1
    ' Area under x^2 from 0 to 1 by the midpoint rule.
    DIM i AS LONG, x AS DOUBLE, area AS DOUBLE
    FOR i = 0 TO 99999
        x = (i + 0.5) / 100000
        area = area + x * x / 100000
    NEXT
    PRINT "area: "; FORMAT$(area, "0.000000000")
    RANDOMIZE 7
    d = RND
    IF d >= 0 AND d < 1 THEN PRINT "RND in [0, 1)"
    PRINT 1E308 * 10; " "; -1E308 * 10
    TRY
        n = 1E10
        PRINT "no error"
    CATCH
        PRINT "error"; ERR; " on storing 1E10 in a LONG"
    END TRY
    TRY
        n = CLNG(2147483647.5)
    CATCH
        PRINT "error"; ERR; " on CLNG(2147483647.5)"
    END TRY
    TRY
        d = SQR(-1)
    CATCH
        PRINT "error"; ERR; " on SQR(-1)"
    END TRY
    TRY
        d = LOG(0)
    CATCH
        PRINT "error"; ERR; " on LOG(0)"
    END TRY
    n = -2147483648.4
    PRINT n
    ' 0 / 0 is not a number: every comparison with it is false except <>.
    d = 0
    d = d / d
    PRINT d; " "; (d = d); " "; (d <> d); " "; (d < 1); " "; (d >= 1); " "; (d > 1); " "; (d <= 1)
END FUNCTION
