// UDP: a socket bound to a local port, datagrams sent to an address and port, each RECV one
// datagram as a new string.
#include "runtime.h"
#include "win32.h"

ZIVA32_ENTRY int __ziva32_udp_open(int port) { return rt_net_bound_socket(SOCK_DGRAM, port); }

// One datagram holding the text: its byte count, or -1 on failure.
ZIVA32_ENTRY int __ziva32_udp_send(int s, const char* address, int port, const char* text) {
    rt_u32 host = 0;
    sockaddr_in peer;
    if (s < 0 || !rt_net_parse_address(address, &host) || !rt_net_address(&peer, host, port))
        return -1;
    rt_size length = text ? rt_strlen(text) : 0;
    if (length > 0xFFFF)
        return -1;  // larger than any datagram
    int n = sendto(rt_net_socket(s), text ? text : "", (int)length, 0, &peer, sizeof peer);
    return n == (int)length ? n : -1;
}

// The next datagram (at most size bytes of it) as a new string; "" when the time limit passed.
ZIVA32_ENTRY char* __ziva32_udp_recv(int s, int size) { return rt_net_receive(s, size, 1); }

ZIVA32_ENTRY int __ziva32_udp_close(int s) { return __ziva32_tcp_close(s); }

ZIVA32_ENTRY int __ziva32_udp_notify(int s, int window, int message, int events) {
    return __ziva32_tcp_notify(s, window, message, events);
}
