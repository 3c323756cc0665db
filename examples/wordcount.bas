' Counts the lines, words and characters of standard input (words are separated by blanks,
' tabs and line ends). STDIN$ gives the input without its final line end, so the last line is
' counted even when nothing ends it, and the characters are those before the final line end.
FUNCTION ZRMAIN() AS LONG
    DIM text AS STRING, ch AS STRING
    DIM i AS LONG, words AS LONG, lineCount AS LONG, inWord AS LONG
    text = STDIN$()
    FOR i = 1 TO LEN(text)
        ch = MID$(text, i, 1)
        IF ch = CHR$(10) THEN lineCount = lineCount + 1
        IF ch = " " OR ch = CHR$(9) OR ch = CHR$(10) OR ch = CHR$(13) THEN
            inWord = 0
        ELSEIF inWord = 0 THEN
            inWord = 1
            words = words + 1
        END IF
    NEXT i
    IF LEN(text) > 0 THEN lineCount = lineCount + 1
    PRINT "lines: "; lineCount
    PRINT "words: "; words
    PRINT "characters: "; LEN(text)
END FUNCTION
