' A TCP echo server in a thread and a client in the main thread, on the loopback address:
' 1 MiB goes out in pieces and comes back whole. Every wait has a time limit, so the program
' ends by itself even when the other side fails.
GLOBAL gListener AS LONG, gPort AS LONG

FUNCTION EchoServer(BYVAL unused AS LONG) AS LONG
    LOCAL peer AS LONG, piece AS STRING, sent AS LONG, echoed AS LONG
    TCP ACCEPT gListener TO peer
    IF peer < 0 THEN
        FUNCTION = -1
        EXIT FUNCTION
    END IF
    TCP TIMEOUT peer, 10000
    DO
        TCP RECV peer, 8192 TO piece
        IF LEN(piece) = 0 THEN EXIT DO
        TCP SEND peer, piece TO sent
        IF sent <> LEN(piece) THEN EXIT DO
        echoed = echoed + sent
    LOOP
    TCP CLOSE peer
    FUNCTION = echoed
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    LOCAL server AS LONG, client AS LONG, piece AS STRING, back AS STRING
    LOCAL i AS LONG, sent AS LONG, received AS LONG, crcOut AS LONG, crcBack AS LONG, echoed AS LONG
    ' Another run of the suite may hold a port: the first free one of a few is taken.
    FOR gPort = 47811 TO 47860
        TCP OPEN gPort TO gListener
        IF gListener >= 0 THEN EXIT FOR
    NEXT
    IF gListener < 0 THEN
        PRINT "cannot listen"
        EXIT FUNCTION
    END IF
    TCP TIMEOUT gListener, 10000
    THREAD CREATE EchoServer(0) TO server
    TCP OPEN "127.0.0.1", gPort TO client
    IF client < 0 THEN
        PRINT "cannot connect"
        EXIT FUNCTION
    END IF
    TCP TIMEOUT client, 10000
    FOR i = 1 TO 256
        piece = STRING$(4096, 64 + i MOD 26)
        TCP SEND client, piece TO sent
        IF sent <> 4096 THEN EXIT FOR
        crcOut = CRC32(piece, crcOut)
        DO WHILE received < i * 4096
            TCP RECV client, 4096 TO back
            IF LEN(back) = 0 THEN EXIT FOR
            received = received + LEN(back)
            crcBack = CRC32(back, crcBack)
        LOOP
    NEXT
    TCP CLOSE client
    THREAD WAIT server, 10000
    THREAD STATUS server TO echoed
    THREAD CLOSE server
    TCP CLOSE gListener
    PRINT "received"; received; "echoed"; echoed
    PRINT "crc "; HEX$(crcBack)
    IF crcBack = crcOut THEN PRINT "the same as sent" ELSE PRINT "NOT the same as sent"
    FUNCTION = 0
END FUNCTION
