// What TCP and UDP share: Winsock started once per process, IPv4 addresses from dotted-decimal
// texts (no name lookup), time limits, and receiving into a new string. Sockets are the Winsock
// values themselves, passed as 32-bit integers; a negative value is never a socket.
#include "runtime.h"
#include "win32.h"

#define RT_WINSOCK_VERSION 0x0202
#define RT_RECV_MAX (1 << 20)

static int ziva32_ws_initialized;
static rt_lock_word ziva32_ws_lock;

// Starts Winsock unless it runs already; 0 when it cannot be started (the next call tries again).
static int rt_net_start(void) {
    rt_lock(&ziva32_ws_lock);
    if (!ziva32_ws_initialized) {
        WSADATA data;
        if (WSAStartup(RT_WINSOCK_VERSION, &data) == 0)
            ziva32_ws_initialized = 1;
    }
    int started = ziva32_ws_initialized;
    rt_unlock(&ziva32_ws_lock);
    return started;
}

// Part of the runtime's cleanup: WSACleanup's result, or 0 when Winsock never ran.
int rt_net_stop(void) {
    rt_lock(&ziva32_ws_lock);
    int result = 0;
    if (ziva32_ws_initialized) {
        result = WSACleanup();
        ziva32_ws_initialized = 0;
    }
    rt_unlock(&ziva32_ws_lock);
    return result;
}

static rt_socket rt_net_socket(int s) { return (rt_socket)(rt_u32)s; }

static int rt_net_address(sockaddr_in* address, rt_u32 host, int port) {
    if (port < 0 || port > 0xFFFF)
        return 0;
    rt_memset(address, 0, sizeof *address);
    address->sin_family = AF_INET;
    address->sin_port = htons((WORD)port);
    address->sin_addr = host;
    return 1;
}

// A dotted-decimal IPv4 address; 0 for a text that is none.
static int rt_net_parse_address(const char* text, rt_u32* out) {
    if (!text || !*text)
        return 0;
    rt_u32 host = inet_addr(text);
    // inet_addr gives all ones for a bad text, and for 255.255.255.255 itself.
    if (host == 0xFFFFFFFFu && rt_strcmp(text, "255.255.255.255") != 0)
        return 0;
    *out = host;
    return 1;
}

// A new socket of the type bound to the port on every local address; -1 on failure.
static int rt_net_bound_socket(int type, int port) {
    sockaddr_in address;
    if (!rt_net_start() || !rt_net_address(&address, 0, port))
        return -1;
    rt_socket s = socket(AF_INET, type, 0);
    if (s == RT_INVALID_SOCKET)
        return -1;
    if (bind(s, &address, sizeof address) != 0) {
        closesocket(s);
        return -1;
    }
    return (int)s;
}

// TCP TIMEOUT / UDP TIMEOUT s, ms: ACCEPT, RECV and SEND on the socket give up after ms
// milliseconds (0: wait without limit). 0, or -1 for a bad socket.
ZIVA32_ENTRY int __ziva32_net_timeout(int s, int milliseconds) {
    if (s < 0 || milliseconds < 0)
        return -1;
    DWORD value = (DWORD)milliseconds;
    if (setsockopt(rt_net_socket(s), SOL_SOCKET, SO_RCVTIMEO, (const char*)&value, sizeof value) != 0)
        return -1;
    setsockopt(rt_net_socket(s), SOL_SOCKET, SO_SNDTIMEO, (const char*)&value, sizeof value);
    return 0;
}

// Waits until the socket has something to read (data, a connection, its end) within its time
// limit; 0 when the limit passed first or the wait failed.
static int rt_net_wait_readable(rt_socket s) {
    DWORD limit = 0;
    int length = sizeof limit;
    if (getsockopt(s, SOL_SOCKET, SO_RCVTIMEO, (char*)&limit, &length) != 0 || limit == 0)
        return 1;  // no limit: the call itself blocks
    rt_fd_set readable;
    readable.fd_count = 1;
    readable.fd_array[0] = s;
    rt_timeval timeout = {(int)(limit / 1000u), (int)(limit % 1000u * 1000u)};
    return select(0, &readable, 0, 0, &timeout) == 1;
}

// RECV: at most size bytes (up to 1 MiB) as a new string; "" when the peer has closed, the
// time limit passed or the socket failed. A zero byte in the data ends the string there.
static char* rt_net_receive(int s, int size, int datagram) {
    if (s < 0 || size <= 0)
        return rt_str_new(0);
    if (size > RT_RECV_MAX)
        size = RT_RECV_MAX;
    char* text = rt_str_new((rt_size)size);
    if (!text)
        return 0;
    int got = -1;
    if (rt_net_wait_readable(rt_net_socket(s)))
        got = datagram ? recvfrom(rt_net_socket(s), text, size, 0, 0, 0) : recv(rt_net_socket(s), text, size, 0);
    text[got > 0 ? got : 0] = 0;
    return text;
}
