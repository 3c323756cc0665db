' TCP and UDP sockets.
FUNCTION ZRMAIN() AS LONG
    DIM hServer AS LONG, hClient AS LONG, hUdp AS LONG
    DIM reply AS STRING
    TCP OPEN 8080 TO hServer
    TCP ACCEPT hServer TO hClient
    TCP SEND hClient, "hello"
    TCP RECV hClient, 256 TO reply
    TCP CLOSE hClient
    TCP CLOSE hServer
    UDP OPEN 9090 TO hUdp
    UDP SEND hUdp, "ping"
    UDP CLOSE hUdp
    FUNCTION = 0
END FUNCTION
