// The Win32 functions the linker's built-in import table knows, by DLL. The runtime object may
// leave only these undefined; the Wine test also builds its import libraries from this list.
#pragma once
#include <string>

namespace zrv_runtime_test {

// One row of the table: an undecorated export name and the DLL that exports it, written without
// ".dll". Both fields point at string literals, so a row returned by find_known_import stays valid
// for the whole run.
struct known_import {
    const char* name;
    const char* dll;
};

// Rows are grouped by DLL: kernel32, then user32, gdi32 and ws2_32. find_known_import scans them
// in this order and stops at the first row whose name matches.
inline constexpr known_import k_known_imports[] = {
    {"ExitProcess", "kernel32"}, {"GetStdHandle", "kernel32"}, {"GetModuleHandleA", "kernel32"},
    {"GetProcAddress", "kernel32"}, {"LoadLibraryA", "kernel32"}, {"FreeLibrary", "kernel32"},
    {"GetProcessHeap", "kernel32"}, {"HeapAlloc", "kernel32"}, {"HeapFree", "kernel32"},
    {"VirtualAlloc", "kernel32"}, {"VirtualFree", "kernel32"}, {"WriteFile", "kernel32"},
    {"ReadFile", "kernel32"}, {"CloseHandle", "kernel32"}, {"Sleep", "kernel32"},
    {"CreateFileA", "kernel32"}, {"DeleteFileA", "kernel32"}, {"GetCommandLineA", "kernel32"},
    {"GetTickCount", "kernel32"}, {"GetLocalTime", "kernel32"}, {"GetEnvironmentVariableA", "kernel32"},
    {"CreateProcessA", "kernel32"}, {"CreateThread", "kernel32"}, {"WaitForSingleObject", "kernel32"},
    {"GetExitCodeProcess", "kernel32"}, {"GetFileSize", "kernel32"}, {"SetFilePointer", "kernel32"},
    {"MoveFileA", "kernel32"}, {"CopyFileA", "kernel32"}, {"CreateDirectoryA", "kernel32"},
    {"SetCurrentDirectoryA", "kernel32"}, {"RemoveDirectoryA", "kernel32"}, {"FindFirstFileA", "kernel32"},
    {"FindClose", "kernel32"}, {"GetCurrentDirectoryA", "kernel32"}, {"GetFileAttributesA", "kernel32"},
    {"SetFileAttributesA", "kernel32"}, {"SuspendThread", "kernel32"}, {"ResumeThread", "kernel32"},
    {"LockFile", "kernel32"}, {"UnlockFile", "kernel32"}, {"SetConsoleTextAttribute", "kernel32"},
    {"SetConsoleCursorPosition", "kernel32"}, {"GetConsoleScreenBufferInfo", "kernel32"},
    {"SetConsoleScreenBufferSize", "kernel32"}, {"GlobalAlloc", "kernel32"}, {"GlobalFree", "kernel32"},
    {"GlobalLock", "kernel32"}, {"GlobalUnlock", "kernel32"},
    {"MessageBoxA", "user32"}, {"MessageBoxW", "user32"}, {"ShowWindow", "user32"},
    {"CreateWindowExA", "user32"}, {"DefWindowProcA", "user32"}, {"DispatchMessageA", "user32"},
    {"GetMessageA", "user32"}, {"TranslateMessage", "user32"}, {"PostQuitMessage", "user32"},
    {"LoadIconA", "user32"}, {"LoadCursorA", "user32"}, {"RegisterClassA", "user32"},
    {"BeginPaint", "user32"}, {"EndPaint", "user32"}, {"GetClientRect", "user32"},
    {"InvalidateRect", "user32"}, {"SetTimer", "user32"}, {"KillTimer", "user32"},
    {"CreateDialogIndirectParamA", "user32"}, {"DestroyWindow", "user32"}, {"GetDC", "user32"},
    {"ReleaseDC", "user32"}, {"SendMessageA", "user32"}, {"PostMessageA", "user32"},
    {"PeekMessageA", "user32"}, {"SetWindowPos", "user32"}, {"SetDlgItemTextA", "user32"},
    {"GetDlgItemTextA", "user32"}, {"GetDlgItem", "user32"}, {"UpdateWindow", "user32"},
    {"FillRect", "user32"}, {"WindowFromDC", "user32"},
    {"GetStockObject", "gdi32"}, {"CreateSolidBrush", "gdi32"}, {"CreatePen", "gdi32"},
    {"CreateFontA", "gdi32"}, {"TextOutA", "gdi32"}, {"SelectObject", "gdi32"}, {"DeleteObject", "gdi32"},
    {"MoveToEx", "gdi32"}, {"LineTo", "gdi32"}, {"Ellipse", "gdi32"}, {"SetPixel", "gdi32"},
    {"SetTextColor", "gdi32"}, {"SetBkColor", "gdi32"}, {"Rectangle", "gdi32"}, {"Arc", "gdi32"},
    {"Pie", "gdi32"}, {"GetPixel", "gdi32"}, {"ExtFloodFill", "gdi32"}, {"GetDIBits", "gdi32"},
    {"SetDIBits", "gdi32"}, {"BitBlt", "gdi32"}, {"StretchBlt", "gdi32"}, {"CreateCompatibleDC", "gdi32"},
    {"PatBlt", "gdi32"}, {"CreateCompatibleBitmap", "gdi32"}, {"DeleteDC", "gdi32"},
    {"WSAStartup", "ws2_32"}, {"WSACleanup", "ws2_32"}, {"socket", "ws2_32"}, {"bind", "ws2_32"},
    {"listen", "ws2_32"}, {"accept", "ws2_32"}, {"connect", "ws2_32"}, {"recv", "ws2_32"},
    {"closesocket", "ws2_32"}, {"htons", "ws2_32"}, {"send", "ws2_32"}, {"sendto", "ws2_32"},
    {"recvfrom", "ws2_32"}, {"inet_addr", "ws2_32"}, {"setsockopt", "ws2_32"}, {"WSAAsyncSelect", "ws2_32"},
};

// The import name of an undefined symbol as the runtime refers to it ("__imp__Name@8" or
// "_Name@8" → "Name"); empty when the symbol has neither form.
inline std::string import_name_of(const std::string& symbol) {
    std::string name;
    // rfind(prefix, 0) == 0 tests for a prefix without searching the rest. The "__imp__" test has
    // to come first, because such a symbol also starts with "_" and the second branch would leave
    // "_imp__Name".
    if (symbol.rfind("__imp__", 0) == 0)
        name = symbol.substr(7);
    else if (symbol.rfind("_", 0) == 0)
        name = symbol.substr(1);
    else
        return "";
    // Only the last '@' is looked at, and it is cut only when nothing but digits follows it. So
    // "_Name@8" becomes "Name@8" and then "Name", while "_a@b" stays "a@b". A trailing "@" with
    // nothing after it is also cut, because an empty run holds no non-digit.
    size_t at = name.rfind('@');
    if (at != std::string::npos && name.find_first_not_of("0123456789", at + 1) == std::string::npos)
        name.resize(at);
    return name;
}

// A linear, case-sensitive search of k_known_imports. It returns a pointer into the static table,
// or nullptr when the name is not listed. That includes the empty name import_name_of returns for
// a symbol of neither form.
inline const known_import* find_known_import(const std::string& name) {
    for (const known_import& row : k_known_imports)
        if (name == row.name)
            return &row;
    return nullptr;
}

}  // namespace zrv_runtime_test
