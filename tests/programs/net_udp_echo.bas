' A UDP echo thread and a client on the loopback address: each datagram comes back whole.
GLOBAL gEcho AS LONG, gEchoPort AS LONG, gClientPort AS LONG

FUNCTION UdpEcho(BYVAL count AS LONG) AS LONG
    LOCAL i AS LONG, d AS STRING, sent AS LONG
    FOR i = 1 TO count
        UDP RECV gEcho, 2048 TO d
        IF LEN(d) = 0 THEN EXIT FOR
        UDP SEND gEcho, "127.0.0.1", gClientPort, UCASE$(d) TO sent
    NEXT
    FUNCTION = i - 1
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL client AS LONG, echo AS LONG, i AS LONG, d AS STRING, back AS STRING, crc AS LONG, answered AS LONG
    ' Another run of the suite may hold a port: the first free ones of a few are taken.
    FOR gEchoPort = 47871 TO 47920
        UDP OPEN gEchoPort TO gEcho
        IF gEcho >= 0 THEN EXIT FOR
    NEXT
    FOR gClientPort = gEchoPort + 1 TO 47921
        UDP OPEN gClientPort TO client
        IF client >= 0 THEN EXIT FOR
    NEXT
    IF gEcho < 0 OR client < 0 THEN
        PRINT "cannot open"
        EXIT FUNCTION
    END IF
    UDP TIMEOUT gEcho, 10000
    UDP TIMEOUT client, 10000
    THREAD CREATE UdpEcho(4) TO echo
    FOR i = 1 TO 4
        d = "datagram" + STR$(i) + " " + STRING$(i * 300, "x")
        UDP SEND client, "127.0.0.1", gEchoPort, d
        UDP RECV client, 2048 TO back
        PRINT LEFT$(back, 10); LEN(back); IIF(back = UCASE$(d), 1, 0)
        crc = CRC32(back, crc)
    NEXT
    THREAD WAIT echo, 10000
    THREAD STATUS echo TO answered
    UDP CLOSE client
    UDP CLOSE gEcho
    PRINT "answered"; answered; " crc "; HEX$(crc)
    FUNCTION = 0
END FUNCTION
