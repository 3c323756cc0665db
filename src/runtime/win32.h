// The Win32 functions the runtime calls, declared here so that no platform header is needed.
// Every one of them is in the linker's built-in import table; dllimport makes the compiler
// reach each through its import-address slot (__imp__Name@bytes).
#pragma once
#include "runtime.h"

#ifdef ZIVA32_RUNTIME_HOST
// Host test build: a small shim in the tests provides these functions. The socket functions
// carry other names there, apart from the host's own of the same names.
#define ZIVA32_IMPORT
#define ZIVA32_WINAPI
// Through these macros, every declaration and call below that uses one of these socket names
// refers to the shim's rt_host_ function instead.
#define socket rt_host_socket
#define bind rt_host_bind
#define listen rt_host_listen
#define accept rt_host_accept
#define connect rt_host_connect
#define send rt_host_send
#define recv rt_host_recv
#define sendto rt_host_sendto
#define recvfrom rt_host_recvfrom
#define closesocket rt_host_closesocket
#define htons rt_host_htons
#define inet_addr rt_host_inet_addr
#define setsockopt rt_host_setsockopt
#define getsockopt rt_host_getsockopt
#define select rt_host_select
#else
#define ZIVA32_IMPORT __declspec(dllimport)
// With __stdcall the called function removes its own arguments, as every Win32 function declared
// here expects.
#define ZIVA32_WINAPI __stdcall
#endif

// Sized for the 32-bit target: a HANDLE is a pointer, and DWORD is 32-bit unsigned.
typedef void* HANDLE;
typedef unsigned int DWORD;
typedef unsigned short WORD;
typedef int BOOL;

// Values passed to GetStdHandle to choose standard input or standard output.
#define STD_INPUT_HANDLE ((DWORD)-10)
#define STD_OUTPUT_HANDLE ((DWORD)-11)
// CreateFileA and FindFirstFileA report failure with this all-ones value rather than with null.
#define INVALID_HANDLE_VALUE ((HANDLE)(rt_uptr)-1)

// Access rights for CreateFileA, OR'd together for read-write access.
#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define FILE_SHARE_READ 1u
// CREATE_ALWAYS creates or truncates, OPEN_EXISTING fails on a missing file, and OPEN_ALWAYS
// creates a missing file.
#define CREATE_ALWAYS 2u
#define OPEN_EXISTING 3u
#define OPEN_ALWAYS 4u
#define FILE_ATTRIBUTE_NORMAL 0x80u
#define FILE_ATTRIBUTE_DIRECTORY 0x10u
// GetFileAttributesA returns this value for a path that cannot be read.
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu
#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
// Origins for the method argument of SetFilePointer.
#define FILE_BEGIN 0u
#define FILE_CURRENT 1u
#define FILE_END 2u
// The path limit, which sizes cFileName below.
#define RT_MAX_PATH 260

// Filled by GetLocalTime. The layout of eight 16-bit fields must match the system's exactly.
struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

// The head of an exception record, as the system hands it to exception handlers.
struct EXCEPTION_RECORD {
    DWORD ExceptionCode;
    DWORD ExceptionFlags;
    EXCEPTION_RECORD* ExceptionRecord;
    void* ExceptionAddress;
};

// Bits in ExceptionFlags; a handler tests them to tell an unwind call from a first dispatch.
#define EXCEPTION_UNWINDING 2
#define EXCEPTION_EXIT_UNWIND 4
// A handler returns this to pass the exception on to the next handler.
#define EXCEPTION_CONTINUE_SEARCH 1

// A 64-bit time split into two words, so the struct keeps 4-byte alignment inside
// WIN32_FIND_DATAA.
struct FILETIME {
    DWORD dwLowDateTime;
    DWORD dwHighDateTime;
};

// Filled by FindFirstFileA and FindNextFileA. The size comes in two halves, with the high half
// first.
struct WIN32_FIND_DATAA {
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwReserved0;
    DWORD dwReserved1;
    char cFileName[RT_MAX_PATH];
    char cAlternateFileName[14];
};

// Field names differ from the system's, but the order and widths match: buffer size, cursor,
// attributes, window rectangle, maximum size.
struct CONSOLE_SCREEN_BUFFER_INFO {
    short size_x, size_y;
    short cursor_x, cursor_y;
    WORD wAttributes;
    short window_left, window_top, window_right, window_bottom;
    short max_x, max_y;
};

// Passed to WaitForSingleObject, it waits without limit.
#define INFINITE 0xFFFFFFFFu
#define WAIT_OBJECT_0 0u
#define WAIT_TIMEOUT 258u
// The exit code GetExitCodeThread and GetExitCodeProcess report while the thread or process still
// runs, which is where the 259 that thread STATUS returns comes from.
#define STILL_ACTIVE 259u
// A CreateProcessA flag that starts a console process without a console window.
#define CREATE_NO_WINDOW 0x08000000u

// cb must hold sizeof(STARTUPINFOA) before CreateProcessA; dwFlags chooses which of the other
// fields count.
struct STARTUPINFOA {
    DWORD cb;
    char* lpReserved;
    char* lpDesktop;
    char* lpTitle;
    DWORD dwX, dwY, dwXSize, dwYSize, dwXCountChars, dwYCountChars, dwFillAttribute, dwFlags;
    WORD wShowWindow, cbReserved2;
    void* lpReserved2;
    HANDLE hStdInput, hStdOutput, hStdError;
};

// CreateProcessA returns two open handles here, and each must be closed with CloseHandle.
struct PROCESS_INFORMATION {
    HANDLE hProcess;
    HANDLE hThread;
    DWORD dwProcessId;
    DWORD dwThreadId;
};

// Windows Sockets: a SOCKET is a 32-bit value on this platform.
typedef rt_uptr rt_socket;
// socket and accept return this all-ones value on failure.
#define RT_INVALID_SOCKET ((rt_socket)~(rt_uptr)0)
#define AF_INET 2
#define SOCK_STREAM 1
#define SOCK_DGRAM 2
// The level for setsockopt; on Windows the two timeout options take milliseconds as a 32-bit
// value.
#define SOL_SOCKET 0xFFFF
#define SO_SNDTIMEO 0x1005
#define SO_RCVTIMEO 0x1006
// The fixed capacity of fd_array; fd_count must never exceed it.
#define RT_FD_SETSIZE 64

// Filled by WSAStartup; the array sizes keep the layout equal to the system's.
struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};

// sin_port and sin_addr hold network byte order, so htons fills the first and inet_addr the
// second.
struct sockaddr_in {
    short sin_family;
    WORD sin_port;
    DWORD sin_addr;
    char sin_zero[8];
};

// A Winsock set is a count plus an array of sockets, not a bitmask.
struct rt_fd_set {
    unsigned int fd_count;
    rt_socket fd_array[RT_FD_SETSIZE];
};

// The select timeout; a null pointer waits without limit.
struct rt_timeval {
    int tv_sec;
    int tv_usec;
};

extern "C" {
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GetProcessHeap(void);
ZIVA32_IMPORT void* ZIVA32_WINAPI HeapAlloc(HANDLE heap, DWORD flags, rt_size bytes);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI HeapFree(HANDLE heap, DWORD flags, void* block);
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GetStdHandle(DWORD which);
// A null overlapped makes the call synchronous; written may come back smaller than length.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI WriteFile(HANDLE file, const void* data, DWORD length, DWORD* written,
                                           void* overlapped);
// At end of file it succeeds with read set to 0.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI ReadFile(HANDLE file, void* data, DWORD length, DWORD* read, void* overlapped);
ZIVA32_IMPORT char* ZIVA32_WINAPI GetCommandLineA(void);
// Milliseconds since start-up, which wrap around after about 49.7 days.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetTickCount(void);
ZIVA32_IMPORT void ZIVA32_WINAPI GetLocalTime(SYSTEMTIME* time);
// Returns 0 for a missing name, or the size the buffer needs, terminator included, when it is too
// small.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetEnvironmentVariableA(const char* name, char* buffer, DWORD size);
// Never returns.
ZIVA32_IMPORT void ZIVA32_WINAPI ExitProcess(unsigned int code);
ZIVA32_IMPORT void ZIVA32_WINAPI RtlUnwind(void* target_frame, void* target_ip, EXCEPTION_RECORD* record,
                                           void* return_value);
// Files and the file system
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI CreateFileA(const char* path, DWORD access, DWORD share, void* security,
                                               DWORD disposition, DWORD flags, HANDLE template_file);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CloseHandle(HANDLE handle);
// With a null distance_high, the distance is a signed 32-bit value; returns the new low position,
// or INVALID_SET_FILE_POINTER.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI SetFilePointer(HANDLE file, int distance, int* distance_high, DWORD method);
// Returns the low half and stores the high half through size_high.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetFileSize(HANDLE file, DWORD* size_high);
// Offset and length of the byte range are each split into low and high words. The call fails at
// once if another handle holds the range.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI LockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
                                          DWORD length_high);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI UnlockFile(HANDLE file, DWORD offset_low, DWORD offset_high, DWORD length_low,
                                            DWORD length_high);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI DeleteFileA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI MoveFileA(const char* from, const char* to);
// A nonzero fail_if_exists keeps an existing target.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CopyFileA(const char* from, const char* to, BOOL fail_if_exists);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CreateDirectoryA(const char* path, void* security);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetCurrentDirectoryA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI RemoveDirectoryA(const char* path);
// Returns the length without terminator, or the size needed, terminator included, when the buffer
// is too small.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetCurrentDirectoryA(DWORD size, char* buffer);
// The search handle is closed with FindClose, not CloseHandle.
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI FindFirstFileA(const char* pattern, WIN32_FIND_DATAA* found);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI FindNextFileA(HANDLE search, WIN32_FIND_DATAA* found);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI FindClose(HANDLE search);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI GetFileAttributesA(const char* path);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetFileAttributesA(const char* path, DWORD attributes);
// Console (a COORD travels by value as one word: X in the low half, Y in the high half)
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleTextAttribute(HANDLE console, WORD attributes);
// A position of X 10 and Y 5 is passed as 0x0005000A.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleCursorPosition(HANDLE console, DWORD position);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GetConsoleScreenBufferInfo(HANDLE console, CONSOLE_SCREEN_BUFFER_INFO* info);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetConsoleScreenBufferSize(HANDLE console, DWORD size);
// Threads, thread-local values and processes
typedef DWORD(ZIVA32_WINAPI* rt_thread_routine)(void* parameter);
// A stack size of 0 means the default size.
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI CreateThread(void* security, rt_size stack, rt_thread_routine start, void* parameter,
                                                DWORD flags, DWORD* thread_id);
// Returns WAIT_OBJECT_0, WAIT_TIMEOUT, or 0xFFFFFFFF on failure.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI WaitForSingleObject(HANDLE handle, DWORD milliseconds);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GetExitCodeThread(HANDLE thread, DWORD* code);
// Both calls return the previous suspend count or 0xFFFFFFFF. Suspensions nest, so a thread
// resumes only after as many resumes as suspends.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI SuspendThread(HANDLE thread);
ZIVA32_IMPORT DWORD ZIVA32_WINAPI ResumeThread(HANDLE thread);
ZIVA32_IMPORT void ZIVA32_WINAPI Sleep(DWORD milliseconds);
// Fails with 0xFFFFFFFF. Index 0 is valid, which is why thread_state.cpp stores index + 1.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI TlsAlloc(void);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI TlsFree(DWORD index);
// Returns null in a thread that never set the slot, which sends such threads to the main record.
ZIVA32_IMPORT void* ZIVA32_WINAPI TlsGetValue(DWORD index);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI TlsSetValue(DWORD index, void* value);
// command_line may be modified by the call, so it must be a writable buffer.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI CreateProcessA(const char* application, char* command_line, void* process_security,
                                                void* thread_security, BOOL inherit_handles, DWORD flags,
                                                void* environment, const char* directory, STARTUPINFOA* startup,
                                                PROCESS_INFORMATION* process);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GetExitCodeProcess(HANDLE process, DWORD* code);
// A null value removes the variable.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetEnvironmentVariableA(const char* name, const char* value);
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GlobalAlloc(DWORD flags, rt_size bytes);
ZIVA32_IMPORT HANDLE ZIVA32_WINAPI GlobalFree(HANDLE memory);
// Pairs with GlobalUnlock; the pointer is valid only while the block is locked.
ZIVA32_IMPORT void* ZIVA32_WINAPI GlobalLock(HANDLE memory);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GlobalUnlock(HANDLE memory);
// Windows Sockets 2 (ws2_32.dll)
ZIVA32_IMPORT int ZIVA32_WINAPI WSAStartup(WORD version, WSADATA* data);
// Pairs with each successful WSAStartup.
ZIVA32_IMPORT int ZIVA32_WINAPI WSACleanup(void);
ZIVA32_IMPORT rt_socket ZIVA32_WINAPI socket(int family, int type, int protocol);
ZIVA32_IMPORT int ZIVA32_WINAPI bind(rt_socket s, const sockaddr_in* address, int length);
ZIVA32_IMPORT int ZIVA32_WINAPI listen(rt_socket s, int backlog);
ZIVA32_IMPORT rt_socket ZIVA32_WINAPI accept(rt_socket s, sockaddr_in* address, int* length);
ZIVA32_IMPORT int ZIVA32_WINAPI connect(rt_socket s, const sockaddr_in* address, int length);
// Returns the number of bytes sent, which may be fewer than length, or -1 on failure.
ZIVA32_IMPORT int ZIVA32_WINAPI send(rt_socket s, const char* data, int length, int flags);
// Returns 0 once the peer has closed the connection, or -1 on failure.
ZIVA32_IMPORT int ZIVA32_WINAPI recv(rt_socket s, char* data, int length, int flags);
ZIVA32_IMPORT int ZIVA32_WINAPI sendto(rt_socket s, const char* data, int length, int flags, const sockaddr_in* to,
                                       int to_length);
ZIVA32_IMPORT int ZIVA32_WINAPI recvfrom(rt_socket s, char* data, int length, int flags, sockaddr_in* from,
                                         int* from_length);
// Sockets are closed here, not with CloseHandle.
ZIVA32_IMPORT int ZIVA32_WINAPI closesocket(rt_socket s);
// On this little-endian target, port 80 becomes 0x5000.
ZIVA32_IMPORT WORD ZIVA32_WINAPI htons(WORD value);
// Converts a dotted address to network order; bad text returns 0xFFFFFFFF, the same value as
// 255.255.255.255.
ZIVA32_IMPORT DWORD ZIVA32_WINAPI inet_addr(const char* text);
ZIVA32_IMPORT int ZIVA32_WINAPI setsockopt(rt_socket s, int level, int name, const char* value, int length);
ZIVA32_IMPORT int ZIVA32_WINAPI getsockopt(rt_socket s, int level, int name, char* value, int* length);
// Winsock ignores the first argument. The sets are cut down in place to the ready sockets, and the
// call returns their count, or 0 on timeout.
ZIVA32_IMPORT int ZIVA32_WINAPI select(int ignored, rt_fd_set* readable, rt_fd_set* writable, rt_fd_set* failed,
                                       const rt_timeval* timeout);
// Posts message to window when any of the events occurs, and switches the socket to non-blocking
// mode.
ZIVA32_IMPORT int ZIVA32_WINAPI WSAAsyncSelect(rt_socket s, HANDLE window, DWORD message, int events);
}

// ---- Windows, dialogs, controls and GDI (the gui_*.cpp parts; not in the host build) ----
#ifndef ZIVA32_RUNTIME_HOST
typedef void* HWND;
typedef void* HDC;
typedef void* HGDIOBJ;
typedef void* HINSTANCE;
typedef unsigned int UINT;
// WPARAM is pointer-sized unsigned and LPARAM is 32-bit on this target.
typedef rt_uptr WPARAM;
typedef int LPARAM;
typedef int LRESULT;
// Laid out as 0x00BBGGRR.
typedef DWORD COLORREF;
typedef LRESULT(__stdcall* WNDPROC)(HWND, UINT, WPARAM, LPARAM);

// right and bottom lie just outside the rectangle.
struct RECT {
    int left, top, right, bottom;
};
struct POINT {
    int x, y;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
struct WNDCLASSA {
    UINT style;
    WNDPROC lpfnWndProc;
    int cbClsExtra;
    int cbWndExtra;
    HINSTANCE hInstance;
    void* hIcon;
    void* hCursor;
    void* hbrBackground;
    const char* lpszMenuName;
    const char* lpszClassName;
};
// The lParam of WM_NCCREATE points to this struct; lpCreateParams carries the last argument of
// CreateWindowExA. The field order cy, cx, y, x matches the system's.
struct CREATESTRUCTA {
    void* lpCreateParams;
    HINSTANCE hInstance;
    void* hMenu;
    HWND hwndParent;
    int cy, cx, y, x;
    int style;
    const char* lpszName;
    const char* lpszClass;
    DWORD dwExStyle;
};
struct PAINTSTRUCT {
    HDC hdc;
    BOOL fErase;
    RECT rcPaint;
    BOOL fRestore;
    BOOL fIncUpdate;
    rt_u8 rgbReserved[32];
};
// biSize must hold 40, the size of this header; a negative biHeight describes a top-down image.
struct BITMAPINFOHEADER {
    DWORD biSize;
    int biWidth;
    int biHeight;
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    int biXPelsPerMeter;
    int biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

// WM_NCCREATE is the first message a window receives and WM_NCDESTROY the last.
#define WM_NCCREATE 0x0081u
#define WM_NCDESTROY 0x0082u
#define WM_DESTROY 0x0002u
#define WM_PAINT 0x000Fu
#define WM_ERASEBKGND 0x0014u
#define WM_SETFONT 0x0030u
#define WM_CHAR 0x0102u
#define WM_INITDIALOG 0x0110u
#define WM_COMMAND 0x0111u
// A handler answers these with the brush for the control's background.
#define WM_CTLCOLOREDIT 0x0133u
#define WM_CTLCOLORSTATIC 0x0138u
#define WM_CTLCOLORBTN 0x0135u
#define WM_CTLCOLORDLG 0x0136u
#define PM_REMOVE 1u
#define SW_SHOWNORMAL 1
#define SWP_NOMOVE 2u
#define SWP_NOZORDER 4u
#define WS_CHILD 0x40000000u
#define WS_VISIBLE 0x10000000u
#define WS_TABSTOP 0x00010000u
#define WS_POPUP 0x80000000u
#define WS_CAPTION 0x00C00000u
#define WS_SYSMENU 0x00080000u
// Equals WS_POPUP | WS_CAPTION | WS_SYSMENU: 0x80000000 + 0x00C00000 + 0x00080000.
#define WS_POPUPWINDOW_DLGFRAME 0x80C80000u
// The BitBlt operation that copies source pixels unchanged.
#define SRCCOPY 0x00CC0020u
// Indexes for GetStockObject; stock objects are never deleted.
#define NULL_BRUSH 5
#define DEFAULT_GUI_FONT 17
#define PS_SOLID 0
// For ExtFloodFill, fills outward until it reaches the given border color.
#define FLOODFILLBORDER 0
#define BI_RGB 0u
#define DIB_RGB_COLORS 0u
#define FW_NORMAL 400
#define ANSI_CHARSET 0

extern "C" {
ZIVA32_IMPORT HINSTANCE ZIVA32_WINAPI GetModuleHandleA(const char* name);
// Returns 0 on failure, or a class atom otherwise.
ZIVA32_IMPORT rt_u16 ZIVA32_WINAPI RegisterClassA(const WNDCLASSA* window_class);
ZIVA32_IMPORT HWND ZIVA32_WINAPI CreateWindowExA(DWORD ex_style, const char* class_name, const char* title,
                                                 DWORD style, int x, int y, int width, int height, HWND parent,
                                                 void* menu, HINSTANCE instance, void* param);
ZIVA32_IMPORT LRESULT ZIVA32_WINAPI DefWindowProcA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI ShowWindow(HWND window, int command);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI DestroyWindow(HWND window);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI IsWindow(HWND window);
// Returns 0 for WM_QUIT and -1 on failure, so a loop must tell these two apart.
ZIVA32_IMPORT int ZIVA32_WINAPI GetMessageA(MSG* message, HWND window, UINT first, UINT last);
// Returns at once, whether or not a message is waiting.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI PeekMessageA(MSG* message, HWND window, UINT first, UINT last, UINT remove);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI TranslateMessage(const MSG* message);
ZIVA32_IMPORT LRESULT ZIVA32_WINAPI DispatchMessageA(const MSG* message);
// A nonzero return means the message was already handled and must not be dispatched again.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI IsDialogMessageA(HWND dialog, MSG* message);
ZIVA32_IMPORT void ZIVA32_WINAPI PostQuitMessage(int code);
// SendMessageA waits for the window procedure's result, while PostMessageA only queues the
// message.
ZIVA32_IMPORT LRESULT ZIVA32_WINAPI SendMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI PostMessageA(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
// A null rect invalidates the whole client area.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI InvalidateRect(HWND window, const RECT* rect, BOOL erase);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI UpdateWindow(HWND window);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetWindowPos(HWND window, HWND after, int x, int y, int width, int height,
                                              UINT flags);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI SetDlgItemTextA(HWND dialog, int id, const char* text);
ZIVA32_IMPORT UINT ZIVA32_WINAPI GetDlgItemTextA(HWND dialog, int id, char* buffer, int size);
ZIVA32_IMPORT HWND ZIVA32_WINAPI GetDlgItem(HWND dialog, int id);
// Returns the previous value.
ZIVA32_IMPORT int ZIVA32_WINAPI SetWindowLongA(HWND window, int index, int value);
ZIVA32_IMPORT int ZIVA32_WINAPI GetWindowLongA(HWND window, int index);
// GetDC pairs with ReleaseDC, while BeginPaint and EndPaint pair inside WM_PAINT.
ZIVA32_IMPORT HDC ZIVA32_WINAPI GetDC(HWND window);
ZIVA32_IMPORT int ZIVA32_WINAPI ReleaseDC(HWND window, HDC dc);
ZIVA32_IMPORT HWND ZIVA32_WINAPI WindowFromDC(HDC dc);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI GetClientRect(HWND window, RECT* rect);
ZIVA32_IMPORT int ZIVA32_WINAPI FillRect(HDC dc, const RECT* rect, HGDIOBJ brush);
ZIVA32_IMPORT HDC ZIVA32_WINAPI BeginPaint(HWND window, PAINTSTRUCT* paint);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI EndPaint(HWND window, const PAINTSTRUCT* paint);
ZIVA32_IMPORT void* ZIVA32_WINAPI LoadCursorA(HINSTANCE instance, const char* name);
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI GetStockObject(int which);
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI CreateSolidBrush(COLORREF color);
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI CreatePen(int style, int width, COLORREF color);
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI CreateFontA(int height, int width, int escapement, int orientation, int weight,
                                                DWORD italic, DWORD underline, DWORD strike_out, DWORD charset,
                                                DWORD out_precision, DWORD clip_precision, DWORD quality,
                                                DWORD pitch_and_family, const char* face);
// Returns the previously selected object, which goes back in before the new one is deleted.
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI SelectObject(HDC dc, HGDIOBJ object);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI DeleteObject(HGDIOBJ object);
// length counts bytes, so no terminator is needed.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI TextOutA(HDC dc, int x, int y, const char* text, int length);
ZIVA32_IMPORT COLORREF ZIVA32_WINAPI SetTextColor(HDC dc, COLORREF color);
ZIVA32_IMPORT COLORREF ZIVA32_WINAPI SetBkColor(HDC dc, COLORREF color);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI MoveToEx(HDC dc, int x, int y, POINT* old);
// Draws from the current position set by MoveToEx, leaving out the end point.
ZIVA32_IMPORT BOOL ZIVA32_WINAPI LineTo(HDC dc, int x, int y);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI Rectangle(HDC dc, int left, int top, int right, int bottom);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI Ellipse(HDC dc, int left, int top, int right, int bottom);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI Arc(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI Pie(HDC dc, int left, int top, int right, int bottom, int xs, int ys, int xe, int ye);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI Polygon(HDC dc, const POINT* points, int count);
// SetPixel returns the color actually set or -1; GetPixel returns 0xFFFFFFFF outside the clipping
// region.
ZIVA32_IMPORT COLORREF ZIVA32_WINAPI SetPixel(HDC dc, int x, int y, COLORREF color);
ZIVA32_IMPORT COLORREF ZIVA32_WINAPI GetPixel(HDC dc, int x, int y);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI ExtFloodFill(HDC dc, int x, int y, COLORREF color, UINT type);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI BitBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy,
                                        DWORD rop);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI StretchBlt(HDC dc, int x, int y, int width, int height, HDC source, int sx, int sy,
                                            int swidth, int sheight, DWORD rop);
// A new memory DC holds a 1-by-1 monochrome bitmap, so a bitmap from CreateCompatibleBitmap on a
// screen DC is selected into it; such DCs are freed with DeleteDC.
ZIVA32_IMPORT HDC ZIVA32_WINAPI CreateCompatibleDC(HDC dc);
ZIVA32_IMPORT HGDIOBJ ZIVA32_WINAPI CreateCompatibleBitmap(HDC dc, int width, int height);
ZIVA32_IMPORT BOOL ZIVA32_WINAPI DeleteDC(HDC dc);
// Rows come bottom-up unless biHeight is negative, and each row is padded to a multiple of 4
// bytes.
ZIVA32_IMPORT int ZIVA32_WINAPI GetDIBits(HDC dc, HGDIOBJ bitmap, UINT start, UINT lines, void* bits,
                                          BITMAPINFOHEADER* info, UINT usage);
ZIVA32_IMPORT int ZIVA32_WINAPI SetDIBits(HDC dc, HGDIOBJ bitmap, UINT start, UINT lines, const void* bits,
                                          const BITMAPINFOHEADER* info, UINT usage);
}
#endif
