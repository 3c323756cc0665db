' File errors reach TRY like any run-time error, with ERR set: a missing file, a bad file
' number and a read past the end of a file.
FUNCTION ZRMAIN() AS LONG
    DIM s AS STRING
    TRY
        OPEN "no such file.txt" FOR INPUT AS #1
        PRINT "not reached"
    CATCH
        PRINT "caught open:"; ERR
    END TRY

    OPEN "short.txt" FOR OUTPUT AS #2
    PRINT #2, "only line"
    TRY
        PRINT #0, "lost"
    CATCH
        PRINT "caught file number:"; ERR
    END TRY
    CLOSE #2

    OPEN "short.txt" FOR INPUT AS #2
    TRY
        LINE INPUT #2, s
        PRINT "read: "; s
        LINE INPUT #2, s
        PRINT "not reached"
    CATCH
        PRINT "caught past end:"; ERR; " kept: "; s
    END TRY
    CLOSE
    FUNCTION = 0
END FUNCTION
