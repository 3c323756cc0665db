' Sockets and threads, with results going to TO targets.
GLOBAL gCount AS LONG

FUNCTION Counter(BYVAL amount AS LONG) AS LONG
    gCount = gCount + amount
    FUNCTION = gCount
END FUNCTION

FUNCTION ZRMAIN() AS LONG
    DIM hThread AS DWORD, hOther AS DWORD
    DIM s AS LONG, peer AS LONG, u AS LONG
    DIM buffer AS STRING

    THREAD CREATE Counter(10) TO hThread
    THREAD CREATE Counter(5) TO hOther
    THREAD WAIT hThread
    THREAD WAIT hOther
    THREAD CLOSE hThread
    THREAD CLOSE hOther
    IF gCount <> 15 THEN PRINT "threads lost an update" ELSE PRINT "threads ok"

    TCP OPEN 5000 TO s
    TCP NOTIFY s, 0, 1024, 8
    TCP ACCEPT s TO peer
    TCP RECV peer, 512 TO buffer
    TCP SEND peer, "echo: " & buffer
    TCP CLOSE peer
    TCP CLOSE s

    UDP OPEN 5001 TO u
    UDP SEND u, "127.0.0.1", 5002, "ping"
    UDP RECV u, 128 TO buffer
    UDP CLOSE u
    FUNCTION = 0
END FUNCTION
