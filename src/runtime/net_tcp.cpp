// TCP: a server socket (OPEN port) that ACCEPTs connections, a client socket (OPEN address,
// port) connected at once, SEND of a whole text, RECV into a new string, CLOSE and NOTIFY.
#include "runtime.h"
#include "win32.h"

#define RT_TCP_BACKLOG 5

// TCP OPEN port: a socket listening on the port on every local address; -1 on failure.
ZIVA32_ENTRY int __ziva32_tcp_open(int port) {
    int s = rt_net_bound_socket(SOCK_STREAM, port);
    if (s < 0)
        return -1;
    if (listen(rt_net_socket(s), RT_TCP_BACKLOG) != 0) {
        closesocket(rt_net_socket(s));
        return -1;
    }
    return s;
}

// TCP OPEN address, port: a new socket connected to the address; -1 on failure.
ZIVA32_ENTRY int __ziva32_tcp_open_client(const char* address, int port) {
    rt_u32 host = 0;
    sockaddr_in peer;
    if (!rt_net_start() || !rt_net_parse_address(address, &host) || !rt_net_address(&peer, host, port))
        return -1;
    rt_socket s = socket(AF_INET, SOCK_STREAM, 0);
    if (s == RT_INVALID_SOCKET)
        return -1;
    if (connect(s, &peer, sizeof peer) != 0) {
        closesocket(s);
        return -1;
    }
    return (int)s;
}

// The next connection of a listening socket as a new socket; -1 on failure or when the socket's
// time limit passed first.
ZIVA32_ENTRY int __ziva32_tcp_accept(int s) {
    if (s < 0 || !rt_net_wait_readable(rt_net_socket(s)))
        return -1;
    rt_socket peer = accept(rt_net_socket(s), 0, 0);
    return peer == RT_INVALID_SOCKET ? -1 : (int)peer;
}

// TCP CONNECT s, address, port: 0, or -1 on failure.
ZIVA32_ENTRY int __ziva32_tcp_connect(int s, const char* address, int port) {
    rt_u32 host = 0;
    sockaddr_in peer;
    if (s < 0 || !rt_net_parse_address(address, &host) || !rt_net_address(&peer, host, port))
        return -1;
    return connect(rt_net_socket(s), &peer, sizeof peer) == 0 ? 0 : -1;
}

// Sends every byte of the text (send may take less per call): the byte count, or -1 when the
// connection failed before all was sent.
ZIVA32_ENTRY int __ziva32_tcp_send(int s, const char* text) {
    if (s < 0)
        return -1;
    rt_size length = text ? rt_strlen(text) : 0;
    rt_size sent = 0;
    while (sent < length) {
        rt_size piece = length - sent;
        int n = send(rt_net_socket(s), text + sent, piece > 0x7FFFFFFF ? 0x7FFFFFFF : (int)piece, 0);
        if (n <= 0)
            return -1;
        sent += (rt_size)n;
    }
    return (int)sent;
}

// At most size bytes that have arrived, as a new string; "" once the peer has closed.
ZIVA32_ENTRY char* __ziva32_tcp_recv(int s, int size) { return rt_net_receive(s, size, 0); }

ZIVA32_ENTRY int __ziva32_tcp_close(int s) {
    if (s < 0)
        return -1;
    return closesocket(rt_net_socket(s)) == 0 ? 0 : -1;
}

ZIVA32_ENTRY int __ziva32_tcp_notify(int s, int window, int message, int events) {
    if (s < 0)
        return -1;
    return WSAAsyncSelect(rt_net_socket(s), (HANDLE)(rt_uptr)(rt_u32)window, (DWORD)message, events);
}
