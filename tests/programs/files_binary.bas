' A binary file written with PUT at byte positions and read back with GET and SEEK; records of
' a RANDOM file by their numbers, also with a record length; LOF and LOC follow.
FUNCTION ZRMAIN() AS LONG
    DIM v AS LONG, i AS LONG
    DIM s AS STRING

    OPEN "data.bin" FOR BINARY AS #2
    FOR i = 0 TO 4
        v = i * 100
        PUT #2, i * 4, v
    NEXT
    PRINT "size"; LOF(2); " at"; LOC(2)
    SEEK #2, 8
    GET #2, v
    PRINT "at 8:"; v; " now at"; LOC(2); " SEEK"; SEEK(2)
    GET #2, 16, v
    PRINT "at 16:"; v; " end:"; EOF(2)
    v = &H0D000A41
    PUT #2, 20, v
    PUT #2, 24, "end"
    PRINT "size"; LOF(2)
    s = SPACE$(3)
    GET #2, 24, s
    GET #2, 20, v
    PRINT s; " "; HEX$(v); " at end:"; EOF(2)
    CLOSE #2

    OPEN "records.dat" FOR RANDOM AS #3
    PUT #3, 3, 333
    PUT #3, 1, 111
    PUT #3, 2, 222
    GET #3, 3, v
    PRINT "record 3:"; v; " size"; LOF(3)
    GET #3, 1, v
    PRINT "record 1:"; v
    CLOSE

    OPEN "wide.dat" FOR RANDOM AS #4 LEN = 10
    PUT #4, 2, 7
    PRINT "records of 10:"; LOF(4)
    CLOSE #4
    FUNCTION = 0
END FUNCTION
