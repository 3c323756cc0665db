' When the other side never comes, every socket wait ends by itself: ACCEPT and RECV give up after
' the socket's time limit, a connection to a port nobody listens on fails at once.
FUNCTION ZRMAIN() AS LONG
    LOCAL listener AS LONG, port AS LONG, peer AS LONG, client AS LONG, text AS STRING, u AS LONG
    FOR port = 47931 TO 47980
        TCP OPEN port TO listener
        IF listener >= 0 THEN EXIT FOR
    NEXT
    TCP TIMEOUT listener, 300
    TCP ACCEPT listener TO peer
    PRINT "accept without a client:"; peer
    TCP OPEN "127.0.0.1", port TO client
    PRINT "connected:"; client >= 0
    TCP TIMEOUT client, 300
    TCP RECV client, 100 TO text
    PRINT "nothing sent: ["; text; "]"
    TCP CLOSE client
    TCP CLOSE listener
    TCP OPEN "127.0.0.1", port TO client
    PRINT "nobody listens:"; client
    TCP OPEN "not an address", port TO client
    PRINT "bad address:"; client
    UDP OPEN port TO u
    UDP TIMEOUT u, 300
    UDP RECV u, 100 TO text
    PRINT "no datagram: ["; text; "]"
    UDP CLOSE u
    FUNCTION = 0
END FUNCTION
