' DATA, READ and RESTORE with labels.
FUNCTION ZRMAIN() AS LONG
    DIM total AS LONG, v AS LONG, i AS LONG
    DIM fruit AS STRING
    total = 0
    FOR i = 1 TO 4
        READ v
        total = total + v
    NEXT i
    READ fruit
    PRINT total; fruit
    RESTORE second
    READ v
    PRINT v
    RESTORE
    READ v
    PRINT v
    FUNCTION = 0
first:
    DATA 1, 2, 3, 4
    DATA "apple"
second:
    DATA 99
END FUNCTION
