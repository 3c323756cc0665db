' SELECT CASE with single values, lists, ranges, IS comparisons, CASE ELSE, and strings.
FUNCTION Describe(BYVAL n AS LONG) AS STRING
    SELECT CASE n
        CASE 0
            Describe = "zero"
        CASE 1, 3, 5
            Describe = "odd and small"
        CASE 2 TO 4
            Describe = "even and small"
        CASE 6, 8 TO 10
            Describe = "six or eight to ten"
        CASE IS < 0
            Describe = "negative"
        CASE IS >= 100
            Describe = "a hundred or more"
        CASE ELSE
            Describe = "something else"
    END SELECT
END FUNCTION

FUNCTION Animal(BYVAL creature AS STRING) AS STRING
    SELECT CASE creature
        CASE "cat", "lion"
            Animal = "feline"
        CASE "dog"
            Animal = "canine"
        CASE "a" TO "c"
            Animal = "early in the alphabet"
        CASE ELSE
            Animal = "unknown"
    END SELECT
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM values(0 TO 9) AS LONG
    DIM i AS LONG, who AS STRING
    values(0) = 0
    values(1) = 3
    values(2) = 4
    values(3) = 2
    values(4) = 9
    values(5) = 6
    values(6) = -7
    values(7) = 100
    values(8) = 7
    values(9) = 11
    FOR i = 0 TO 9
        PRINT values(i); ": "; Describe(values(i))
    NEXT i
    who = "li"
    who = who & "on"
    PRINT who; ": "; Animal(who)
    PRINT "dog: "; Animal("dog")
    PRINT "bee: "; Animal("bee")
    PRINT "cow: "; Animal("cow")
    PRINT "zebra: "; Animal("zebra")
    ' Only the first matching arm runs.
    SELECT CASE 5
        CASE 1 TO 9
            PRINT "first arm"
        CASE 5
            PRINT "second arm"
    END SELECT
    SELECT CASE 42
        CASE 1
            PRINT "no arm matches"
    END SELECT
    PRINT "after a SELECT without a match"
END FUNCTION
