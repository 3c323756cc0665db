' String expressions and built-in string functions.
FUNCTION Reverse$(BYVAL s AS STRING)
    LOCAL i AS LONG, r AS STRING
    r = ""
    FOR i = LEN(s) TO 1 STEP -1
        r = r & MID$(s, i, 1)
    NEXT i
    Reverse$ = r
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM s AS STRING, t AS STRING
    DIM n AS LONG
    s = "Hello, World"
    t = UCASE$(s)
    PRINT t
    PRINT LEFT$(s, 5); "|"; RIGHT$(s, 5)
    PRINT LEN(s); INSTR(s, "World")
    PRINT Reverse$("abc")
    n = VAL("123") + 1
    PRINT STR$(n); " "; CHR$(65); ASC("A")
    IF s <> t AND LEN(s) = LEN(t) THEN PRINT "same length"
    PRINT LTRIM$("  x"); RTRIM$("y  "); TRIM$(" z ")
    PRINT STRING$(3, "-"); SPACE$(2); "end"
    FUNCTION = 0
END FUNCTION
