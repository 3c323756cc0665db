' Variables of every integer type and STRING: declared with AS, with suffixes, and implicit.
FUNCTION ZRMAIN() AS LONG
    DIM b AS BYTE, w AS WORD, i AS INTEGER, l AS LONG, d AS DWORD
    DIM s AS STRING
    DIM pct%, amp&, txt$
    b = 200
    w = 60000
    i = -32000
    l = -2000000000
    d = 3000000
    s = "text"
    pct% = 12
    amp& = 123456789
    txt$ = "suffix"
    implicitCount = 7
    PRINT "BYTE "; b
    PRINT "WORD "; w
    PRINT "INTEGER "; i
    PRINT "LONG "; l
    PRINT "DWORD "; d
    PRINT "STRING "; s
    PRINT "% "; pct%; " & "; amp&; " $ "; txt$
    PRINT "implicit "; implicitCount
    b = b + 50
    i = i - 700
    PRINT "sums "; b; " "; i
    ' A string starts empty and a number starts at zero.
    DIM fresh AS STRING, zero AS LONG
    PRINT "["; fresh; "]"; zero
END FUNCTION
