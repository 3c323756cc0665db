' The string functions of the runtime core, concatenation with + and &, and comparisons.
FUNCTION ZRMAIN() AS LONG
    DIM s AS STRING, t AS STRING, e AS STRING, n AS LONG
    s = "Hello, World"
    PRINT "LEN: "; LEN(s); " "; LEN(e); " "; LEN("")
    PRINT "LEFT$: ["; LEFT$(s, 5); "] ["; LEFT$(s, 0); "] ["; LEFT$(s, 99); "]"
    PRINT "RIGHT$: ["; RIGHT$(s, 5); "] ["; RIGHT$(s, -1); "]"
    PRINT "MID$: ["; MID$(s, 8, 3); "] ["; MID$(s, 8); "] ["; MID$(s, -5, 2); "] ["; MID$(s, 0, 2); "] ["; MID$(s, 20, 1); "]"
    PRINT "INSTR: "; INSTR(s, "o"); " "; INSTR(s, "World"); " "; INSTR(s, "xyz"); " "; INSTR(s, "")
    PRINT "UCASE$: "; UCASE$(s); " LCASE$: "; LCASE$(s)
    PRINT "TRIM$: ["; TRIM$("  both  "); "] LTRIM$: ["; LTRIM$("  left  "); "] RTRIM$: ["; RTRIM$("  right  "); "]"
    PRINT "STR$: ["; STR$(42); "] ["; STR$(-7); "] ["; STR$(0); "]"
    PRINT "VAL: "; VAL("123"); " "; VAL("  -45xyz"); " "; VAL("3.9"); " "; VAL("abc"); " "; VAL("+5")
    PRINT "CHR$: "; CHR$(72); CHR$(105); " ASC: "; ASC("A"); " "; ASC("abc"); " "; ASC("")
    PRINT "HEX$: "; HEX$(255); " "; HEX$(0); " "; HEX$(-1); " "; HEX$(&H1234ABCD)
    PRINT "STRING$: ["; STRING$(4, "*"); "] ["; STRING$(3, 65); "] ["; STRING$(0, "x"); "]"
    PRINT "SPACE$: ["; SPACE$(3); "] ["; SPACE$(0); "]"
    t = "abc" + "def"
    PRINT "+: "; t
    t = "n=" & 12
    PRINT "&: "; t; " "; 3 & 4; " "; "x" & -5
    t = s
    t = t & "!"
    PRINT "built: "; t; " original: "; s
    PRINT "compare:"; ("abc" = "abc"); ("abc" < "abd"); ("b" > "abc"); ("abc" <> "ABC"); ("" < "a"); (e = "")
    t = "ab"
    t = t + "c"
    IF t = "abc" THEN PRINT "built string equals literal"
    IF LCASE$("ABC") = t THEN PRINT "contents compared, not addresses"
    IF t >= "abc" AND t <= "abc" THEN PRINT "<= and >= on equal strings"
    n = LEN(s + s)
    PRINT "LEN of a sum: "; n
    PRINT "nested: "; UCASE$(LEFT$(MID$(s, 8), 3)) + LCASE$(RIGHT$(s, 2))
END FUNCTION
