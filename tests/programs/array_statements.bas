' ARRAY SORT, SCAN, INSERT and DELETE on numbers and strings, within the array's own bounds.
SUB ShowNumbers(a() AS LONG)
    LOCAL i AS LONG
    FOR i = LBOUND(a) TO UBOUND(a)
        PRINT a(i); " ";
    NEXT
    PRINT
END SUB

SUB ShowTexts(t() AS STRING)
    LOCAL i AS LONG
    FOR i = LBOUND(t) TO UBOUND(t)
        PRINT "["; t(i); "]";
    NEXT
    PRINT
END SUB

FUNCTION ZRMAIN() AS LONG
    DIM n(-2 TO 4) AS LONG
    DIM t(1 TO 5) AS STRING
    LOCAL where AS LONG
    n(-2) = 30: n(-1) = -7: n(0) = 12: n(1) = 2147483647: n(2) = -2147483648: n(3) = 0: n(4) = 12
    ARRAY SORT n()
    ShowNumbers n()
    ARRAY SORT n(), DESCEND
    ShowNumbers n()
    ARRAY SCAN n(), 12 TO where
    PRINT "12 at"; where
    ARRAY SCAN n(1), 12 TO where
    PRINT "12 from 1 at"; where
    ARRAY SCAN n(), 99 TO where
    PRINT "99 at"; where
    ARRAY INSERT n(0), 5
    ShowNumbers n()
    ARRAY DELETE n()
    ShowNumbers n()
    ARRAY DELETE n(3)
    ShowNumbers n()

    t(1) = "pear": t(2) = "Apple": t(3) = "fig": t(4) = "": t(5) = "apple"
    ARRAY SORT t()
    ShowTexts t()
    ARRAY SORT t(2), DESCEND
    ShowTexts t()
    ARRAY SCAN t(), "fig" TO where
    PRINT "fig at"; where
    ARRAY INSERT t(), "kiwi"
    ShowTexts t()
    ARRAY DELETE t(2)
    ShowTexts t()
    PRINT ARRAYATTR(t(), 0); ARRAYATTR(t(), 1); ARRAYATTR(t(), 2); ARRAYATTR(t(), 3)

    REDIM n(10 TO 12)
    n(10) = 3: n(11) = 1: n(12) = 2
    ARRAY SORT n()
    ShowNumbers n()
    ARRAY SCAN n(), 3 TO where
    PRINT "3 at"; where
    TRY
        ARRAY SORT n(13)
    CATCH
        PRINT "error"; ERR
    END TRY
    FUNCTION = 0
END FUNCTION
