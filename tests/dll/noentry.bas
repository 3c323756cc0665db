' A DLL without an entry procedure: its module-level array, DATA and initial string are still
' set up when a process loads it.
GLOBAL title AS STRING = "first"
DIM squares(1 TO 3) AS LONG

EXPORT FUNCTION Retitle(BYVAL suffix AS STRING) AS STRING
    title = title & suffix
    Retitle = title
END FUNCTION

EXPORT FUNCTION SumSquares() AS LONG
    LOCAL i AS LONG
    LOCAL total AS LONG
    FOR i = 1 TO 3
        squares(i) = i * i
        total = total + squares(i)
    NEXT
    SumSquares = total
END FUNCTION

EXPORT FUNCTION FirstData() AS LONG
    LOCAL v AS LONG
    READ v
    FirstData = v
END FUNCTION

SUB Unused()
    DATA 17, 18
END SUB
